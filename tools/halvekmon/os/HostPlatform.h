// The few operating-system services the monitor needs beyond the standard
// library: loading the configuration library at run time and knowing what
// standard output is connected to. One implementation per system, side by
// side under os/.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <optional>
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

// Standard output and error carry plain "\n" line ends on every system; a
// Windows console gets, where it can, virtual terminal processing for
// redrawing in place. A write to a pipe whose reader has gone fails with
// kReaderGone instead of ending the process (SIGPIPE is ignored).
void PrepareStandardOutput();

// True when the user's text may hold characters beyond ASCII: on POSIX, a
// locale (LC_ALL, LC_CTYPE, LANG) whose character set is UTF-8; on Windows
// the same variables when one is set (as terminals that are not consoles
// set them), otherwise the console's output code page, 65001, or no console
// at all.
bool LocaleIsUtf8();

enum class eStandardStream { kOutput, kError };
enum class eWriteResult { kWritten, kReaderGone, kFailed };

// Writes whole UTF-8 text to standard output or error, all of it; a Windows
// console gets it as wide characters. kReaderGone for a pipe or socket whose
// reader has gone; kFailed with `reason` for any other failure.
eWriteResult WriteStandardStream(eStandardStream stream, const char* text, size_t size, std::string& reason);

// True when standard output is a pipe or a socket whose reader has gone, so
// that a monitor waiting for its next look can end before it writes again.
// False where the system cannot tell without writing (Windows).
bool StandardOutputReaderGone();

// Ends the process as a closed pipe ends the programs of the system: by
// SIGPIPE on POSIX (a shell shows 141), with exit status 0 on Windows.
[[noreturn]] void EndForClosedOutput();

// Ends the process at once, without unwinding, destructors or flushing:
// for a process whose threads may be inside a vendor library.
[[noreturn]] void EndAtOnce(int exitStatus);

// From now on Ctrl-C (and on POSIX SIGTERM; on Windows Ctrl-Break, closing
// the console, logoff and shutdown) sets `interrupted` instead of ending the
// process, so that it can end in order.
void CatchInterrupts(std::atomic<bool>& interrupted);

// From now on the same signals end the process at once: `message` (static
// text) goes to `stream`, and the process ends with `exitStatus`, whatever
// it is waiting for, a vendor library's call included.
void EndOnInterrupt(eStandardStream stream, const char* message, int exitStatus);

// Whether a listening socket needs SO_REUSEADDR to bind again at once after
// a restart (POSIX); on Windows that option would let another program take
// the port instead.
bool ListenSocketsReuseAddress();

// The process's identifier.
unsigned long ProcessId();

// Where the library reads its registry from when that is a file (POSIX:
// QXHALVEK_REGISTRY, or its default); nothing on Windows.
struct tRegistryFileName {
  std::string path;
  bool fromEnvironment = false;
};
std::optional<tRegistryFileName> RegistryFileName();

// The file that a write to `path` reaches: `path` itself, or for a symbolic
// link the file it points to, through every link, which may not exist yet.
std::string ResolveLinks(const std::string& path);

// True when `path` exists and is no regular file (a device, a named pipe):
// it is written into as it is, since nothing can replace it in one step.
bool IsSpecialFile(const std::string& path);

// Creates the file `path` for writing; fails when it exists already (so
// that it is never a file or link someone else put there).
std::FILE* CreateNewFile(const std::string& path, std::string& reason);

// Pushes what was written to `file` to the disk.
bool SyncFile(std::FILE* file);

// POSIX: gives `file` the owner, group and permissions of the file at
// `existing`, where that exists; an owner the process may not give away
// stays its own. Windows: its attributes (hidden, system, archive).
void TakeOwnerAndMode(std::FILE* file, const std::string& existing);

// Renames `from` to `to`, replacing `to` in one step if it exists, so that a
// reader sees either the old file or the new one; on Windows the replaced
// file's attributes and security stay. False with `reason` when it cannot.
bool MoveFileOver(const std::string& from, const std::string& to, std::string& reason);

}  // namespace halvekmon
