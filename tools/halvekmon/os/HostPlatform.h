// The few operating-system services the monitor needs beyond the standard
// library: loading the configuration library at run time and knowing what
// standard output is connected to. One implementation per system, side by
// side under os/.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

namespace halvekmon {

using tHostLibrary = void*;
using tHostSymbol = void (*)();

// Loads a library by its Windows name ("qxpxicfgapi.dll"); on POSIX the name
// ends in ".so" instead, and is found by the dynamic loader's own search.
// Null when it cannot be loaded; `reason` then says why.
tHostLibrary LoadHostLibrary(const std::string& windowsName, std::string& reason);
tHostSymbol FindHostSymbol(tHostLibrary library, const char* name);
void UnloadHostLibrary(tHostLibrary library);

// True when standard output is an interactive terminal.
bool StandardOutputIsTerminal();

// True when standard output is a terminal that redraws the screen in place
// with escape sequences; false for a file, a pipe, or a console without
// virtual terminal processing, which then get a plain refresh.
bool TerminalRedrawsInPlace();

// Standard output and error carry UTF-8 and plain "\n" line ends on every
// system; a Windows console gets the text as wide characters and, where it
// can, virtual terminal processing for redrawing in place.
void PrepareStandardOutput();

// From now on Ctrl-C (and on POSIX SIGTERM; on Windows Ctrl-Break, closing
// the console, logoff and shutdown) sets `interrupted` instead of ending the
// process, so that it can end in order.
void CatchInterrupts(std::atomic<bool>& interrupted);

// Whether a listening socket needs SO_REUSEADDR to bind again at once after
// a restart (POSIX); on Windows that option would let another program take
// the port instead.
bool ListenSocketsReuseAddress();

// The process's identifier, for names of temporary files.
unsigned long ProcessId();

// Pushes what was written to `file` to the disk.
bool SyncFile(std::FILE* file);

// Renames `from` to `to`, replacing `to` in one step if it exists, so that a
// reader sees either the old file or the new one. False with `reason` when it
// cannot.
bool MoveFileOver(const std::string& from, const std::string& to, std::string& reason);

}  // namespace halvekmon
