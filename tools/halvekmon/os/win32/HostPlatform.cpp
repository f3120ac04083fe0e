#include "tools/halvekmon/os/HostPlatform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace halvekmon {

tHostLibrary LoadHostLibrary(const std::string& windowsName, std::string& reason) {
  HMODULE library = LoadLibraryA(windowsName.c_str());
  if (library == nullptr) {
    reason = "cannot load " + windowsName + " (Windows error " + std::to_string(GetLastError()) + ")";
  }
  return reinterpret_cast<tHostLibrary>(library);
}

tHostSymbol FindHostSymbol(tHostLibrary library, const char* name) {
  return reinterpret_cast<tHostSymbol>(
      reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name)));
}

void UnloadHostLibrary(tHostLibrary library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

void PrepareStandardOutput() {
  // Scripts and scrapers get the same bytes as on Linux: "\n" line ends.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (!StandardOutputIsTerminal()) return;
  SetConsoleOutputCP(CP_UTF8);
  HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode)) {
    SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

}  // namespace halvekmon
