#include "tools/halvekmon/os/HostPlatform.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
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

// Whether standard output and error are consoles, which get their text as
// wide characters so that it shows right whatever the console's code page.
bool gIsConsole[2] = {false, false};

HANDLE HandleOf(eStandardStream stream) {
  return GetStdHandle(stream == eStandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle, DWORD& mode) {
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

std::string WindowsError(DWORD error);

eWriteResult Failure(DWORD error, std::string& reason) {
  if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) return eWriteResult::kReaderGone;
  reason = WindowsError(error);
  return eWriteResult::kFailed;
}

eWriteResult WriteConsoleText(HANDLE console, const char* text, size_t size, std::string& reason) {
  const int length = static_cast<int>(size);
  const int wide = MultiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
  if (wide <= 0) return eWriteResult::kWritten;
  std::wstring converted(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, length, &converted[0], wide);
  DWORD written = 0;
  if (!WriteConsoleW(console, converted.data(), static_cast<DWORD>(converted.size()), &written, nullptr)) {
    return Failure(GetLastError(), reason);
  }
  return eWriteResult::kWritten;
}

}  // namespace

bool TerminalRedrawsInPlace() { return gRedrawsInPlace; }

void PrepareStandardOutput() {
  // Scripts and scrapers get the same bytes as on Linux: "\n" line ends.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  DWORD mode = 0;
  DWORD errMode = 0;
  gIsConsole[static_cast<int>(eStandardStream::kError)] = IsConsole(HandleOf(eStandardStream::kError), errMode);
  const bool outIsConsole = IsConsole(HandleOf(eStandardStream::kOutput), mode);
  gIsConsole[static_cast<int>(eStandardStream::kOutput)] = outIsConsole;
  if (!outIsConsole) return;
  // Redrawing in place needs virtual terminal processing; a console without
  // it (older Windows, some Wine consoles) gets a plain refresh instead.
  HANDLE console = HandleOf(eStandardStream::kOutput);
  DWORD now = 0;
  gRedrawsInPlace = SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
                    GetConsoleMode(console, &now) && (now & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool LocaleIsUtf8() {
  // A terminal that is no console (Git Bash, MSYS2, Cygwin) says its
  // character set as on POSIX.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    char value[128] = "";
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    if (length == 0 || length >= sizeof value) continue;
    std::string folded;
    for (const char* c = value; *c != '\0'; ++c) {
      if (*c != '-') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    return folded.find("utf8") != std::string::npos;
  }
  // A console's code page; without a console the output goes to files and
  // pipes for other programs, which get UTF-8.
  const UINT codePage = GetConsoleOutputCP();
  return codePage == 0 || codePage == CP_UTF8;
}

eWriteResult WriteStandardStream(eStandardStream stream, const char* text, size_t size, std::string& reason) {
  HANDLE handle = HandleOf(stream);
  if (gIsConsole[static_cast<int>(stream)]) return WriteConsoleText(handle, text, size, reason);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return Failure(ERROR_INVALID_HANDLE, reason);
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    if (!WriteFile(handle, text, chunk, &written, nullptr)) return Failure(GetLastError(), reason);
    text += written;
    size -= written;
  }
  return eWriteResult::kWritten;
}

bool StandardOutputReaderGone() { return false; }

void EndForClosedOutput() { EndAtOnce(0); }

void EndAtOnce(int exitStatus) {
  // Not ExitProcess: that would run every library's detach while another
  // thread may be inside one.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitStatus));
  _exit(exitStatus);
}

namespace {

std::atomic<bool>* gInterrupted = nullptr;

// What an interrupt ends the process with, for EndOnInterrupt; the handler
// runs on a thread of its own.
std::atomic<eStandardStream> gEndStream{eStandardStream::kError};
std::atomic<const char*> gEndMessage{nullptr};
std::atomic<int> gEndStatus{130};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (const char* message = gEndMessage.load()) {
    std::string ignored;
    WriteStandardStream(gEndStream.load(), message, std::strlen(message), ignored);
    EndAtOnce(gEndStatus.load());
  }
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
  gEndMessage = nullptr;
  gInterrupted = &interrupted;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void EndOnInterrupt(eStandardStream stream, const char* message, int exitStatus) {
  gEndStream = stream;
  gEndStatus = exitStatus;
  gEndMessage = message;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool ListenSocketsReuseAddress() { return false; }

unsigned long ProcessId() { return GetCurrentProcessId(); }

std::optional<tRegistryFileName> RegistryFileName() { return std::nullopt; }

std::string ResolveLinks(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  // Opening the path follows its links; the handle then names the target.
  HANDLE target = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target == INVALID_HANDLE_VALUE) return path;
  char name[MAX_PATH * 4] = "";
  const DWORD length = GetFinalPathNameByHandleA(target, name, sizeof name, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(target);
  if (length == 0 || length >= sizeof name) return path;
  std::string resolved(name, length);
  if (resolved.compare(0, 8, "\\\\?\\UNC\\") == 0) return "\\\\" + resolved.substr(8);
  if (resolved.compare(0, 4, "\\\\?\\") == 0) return resolved.substr(4);
  return resolved;
}

bool IsSpecialFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  return type != FILE_TYPE_DISK;
}

std::FILE* CreateNewFile(const std::string& path, std::string& reason) {
  const int descriptor = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  std::FILE* file = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
  if (file == nullptr) {
    reason = std::strerror(errno);
    if (descriptor >= 0) _close(descriptor);
  }
  return file;
}

void TakeOwnerAndMode(std::FILE* file, const std::string& existing) {
  // The attributes an administrator sets; read-only is not one of them here,
  // since a read-only file cannot be replaced at all. ReplaceFile keeps the
  // security on its own.
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD attributes = GetFileAttributesA(existing.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  FILE_BASIC_INFO information = {};
  information.FileAttributes = (attributes & kept) != 0 ? attributes & kept : FILE_ATTRIBUTE_NORMAL;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle != INVALID_HANDLE_VALUE) SetFileInformationByHandle(handle, FileBasicInfo, &information, sizeof information);
}

bool SyncFile(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
}

bool MoveFileOver(const std::string& from, const std::string& to, std::string& reason) {
  // A reader that has the file open without sharing its deletion keeps it
  // from being replaced for that moment: try again for a little while.
  // ReplaceFile keeps the replaced file's attributes and security, as an
  // administrator set them; a file that is not there yet is moved in.
  DWORD error = 0;
  for (int attempt = 0; attempt < 50; ++attempt) {
    const bool replaced = GetFileAttributesA(to.c_str()) != INVALID_FILE_ATTRIBUTES
                              ? ReplaceFileA(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                             nullptr, nullptr) != 0
                              : MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    if (replaced) return true;
    error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION && error != ERROR_UNABLE_TO_REMOVE_REPLACED &&
        error != ERROR_ALREADY_EXISTS) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  reason = WindowsError(error);
  return false;
}

}  // namespace halvekmon
