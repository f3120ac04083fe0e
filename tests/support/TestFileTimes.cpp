#include "tests/support/TestFileTimes.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qxtest {

#ifdef _WIN32
// The C runtime cannot set a folder's times; the file handle of a folder
// opened with backup semantics can.
void ShiftLastWriteTime(const std::string& path, int seconds) {
  const HANDLE handle = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  FILETIME lastWrite;
  bool changed = false;
  if (GetFileTime(handle, nullptr, nullptr, &lastWrite)) {
    ULARGE_INTEGER value;
    value.LowPart = lastWrite.dwLowDateTime;
    value.HighPart = lastWrite.dwHighDateTime;
    value.QuadPart += static_cast<ULONGLONG>(static_cast<LONGLONG>(seconds) * 10000000);
    lastWrite.dwLowDateTime = value.LowPart;
    lastWrite.dwHighDateTime = value.HighPart;
    changed = SetFileTime(handle, nullptr, nullptr, &lastWrite) != FALSE;
  }
  CloseHandle(handle);
  if (!changed) throw std::runtime_error("cannot change the time of " + path);
}
#else
void ShiftLastWriteTime(const std::string& path, int seconds) {
  namespace fs = std::filesystem;
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
}
#endif

}  // namespace qxtest
