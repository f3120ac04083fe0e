#include "tools/halvekmon/os/HostPlatform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <chrono>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <thread>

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

namespace {

bool gRedrawsInPlace = false;

// UTF-8 text written to a console as wide characters, so that it shows
// right whatever the console's code page; a sequence cut by the buffer's end
// waits for its remaining bytes.
class tConsoleBuffer : public std::streambuf {
 public:
  explicit tConsoleBuffer(HANDLE console) : console_(console) { setp(buffer_, buffer_ + sizeof buffer_); }

 protected:
  int overflow(int c) override {
    if (Flush() != 0) return traits_type::eof();
    if (c != traits_type::eof()) {
      *pptr() = static_cast<char>(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Flush(); }

 private:
  // The length of the whole UTF-8 sequences at the start of the buffer.
  size_t WholeLength(size_t length) const {
    size_t start = length;
    while (start > 0 && length - start < 4 && (static_cast<unsigned char>(buffer_[start - 1]) & 0xC0) == 0x80) --start;
    if (start == 0) return length;
    const auto lead = static_cast<unsigned char>(buffer_[start - 1]);
    const size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return length - (start - 1) < needed ? start - 1 : length;
  }

  int Flush() {
    const size_t length = static_cast<size_t>(pptr() - pbase());
    const size_t whole = WholeLength(length);
    if (whole > 0) {
      const int wide = MultiByteToWideChar(CP_UTF8, 0, buffer_, static_cast<int>(whole), nullptr, 0);
      std::wstring text(static_cast<size_t>(wide > 0 ? wide : 0), L'\0');
      if (wide > 0) MultiByteToWideChar(CP_UTF8, 0, buffer_, static_cast<int>(whole), &text[0], wide);
      DWORD written = 0;
      if (!text.empty() && !WriteConsoleW(console_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
        return -1;
      }
    }
    std::memmove(buffer_, buffer_ + whole, length - whole);
    setp(buffer_, buffer_ + sizeof buffer_);
    pbump(static_cast<int>(length - whole));
    return 0;
  }

  HANDLE console_;
  char buffer_[4096];
};

// Standard output or error, when it is a console, gets its text as wide
// characters; a file or a pipe gets the UTF-8 bytes unchanged.
void UseConsoleBuffer(DWORD handle, std::ostream& stream, bool& isConsole, DWORD& mode) {
  HANDLE console = GetStdHandle(handle);
  isConsole = console != INVALID_HANDLE_VALUE && console != nullptr && GetConsoleMode(console, &mode);
  if (!isConsole) return;
  stream.rdbuf(new tConsoleBuffer(console));  // never freed: the stream uses it until the process ends
}

}  // namespace

bool TerminalRedrawsInPlace() { return gRedrawsInPlace; }

void PrepareStandardOutput() {
  // Scripts and scrapers get the same bytes as on Linux: "\n" line ends.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  bool outIsConsole = false;
  bool errIsConsole = false;
  DWORD mode = 0;
  DWORD errMode = 0;
  UseConsoleBuffer(STD_ERROR_HANDLE, std::cerr, errIsConsole, errMode);
  UseConsoleBuffer(STD_OUTPUT_HANDLE, std::cout, outIsConsole, mode);
  if (!outIsConsole) return;
  SetConsoleOutputCP(CP_UTF8);
  // Redrawing in place needs virtual terminal processing; a console without
  // it (older Windows, some Wine consoles) gets a plain refresh instead.
  HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD now = 0;
  gRedrawsInPlace = SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
                    GetConsoleMode(console, &now) && (now & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

namespace {

std::atomic<bool>* gInterrupted = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (gInterrupted == nullptr) return FALSE;
  gInterrupted->store(true);
  // After a close, logoff or shutdown event the system ends the process as
  // soon as this returns: give the main thread a moment to finish first.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(2000);
  return TRUE;
}

std::string WindowsError(DWORD error) {
  char text[256] = "";
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                      text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return (message.empty() ? "Windows error" : message) + " (" + std::to_string(error) + ")";
}

}  // namespace

void CatchInterrupts(std::atomic<bool>& interrupted) {
  gInterrupted = &interrupted;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool ListenSocketsReuseAddress() { return false; }

unsigned long ProcessId() { return GetCurrentProcessId(); }

bool SyncFile(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
}

bool MoveFileOver(const std::string& from, const std::string& to, std::string& reason) {
  // A reader that has the file open without sharing its deletion keeps it
  // from being replaced for that moment: try again for a little while.
  DWORD error = 0;
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  reason = WindowsError(error);
  return false;
}

}  // namespace halvekmon
