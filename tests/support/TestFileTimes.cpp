#include "tests/support/TestFileTimes.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qxtest {

#ifdef _WIN32
namespace {
HANDLE OpenForTimes(const std::string& path) {
  const HANDLE handle = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return handle;
}

long long ReadTime(const std::string& path) {
  const HANDLE handle = OpenForTimes(path);
  FILETIME lastWrite;
  const bool read = GetFileTime(handle, nullptr, nullptr, &lastWrite) != FALSE;
  CloseHandle(handle);
  if (!read) throw std::runtime_error("cannot read the time of " + path);
  return static_cast<long long>((static_cast<ULONGLONG>(lastWrite.dwHighDateTime) << 32) | lastWrite.dwLowDateTime);
}

void WriteTime(const std::string& path, long long value) {
  const HANDLE handle = OpenForTimes(path);
  FILETIME lastWrite;
  lastWrite.dwLowDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(value) & 0xFFFFFFFFu);
  lastWrite.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(value) >> 32);
  const bool written = SetFileTime(handle, nullptr, nullptr, &lastWrite) != FALSE;
  CloseHandle(handle);
  if (!written) throw std::runtime_error("cannot change the time of " + path);
}
}  // namespace

// The C runtime cannot set a folder's times; the file handle of a folder
// opened with backup semantics can.
void ShiftLastWriteTime(const std::string& path, int seconds) {
  WriteTime(path, ReadTime(path) + static_cast<long long>(seconds) * 10000000);
}

tSavedWriteTime::tSavedWriteTime(const std::string& path) : path_(path), value_(ReadTime(path)) {}

void tSavedWriteTime::Restore() const { WriteTime(path_, value_); }
#else
namespace fs = std::filesystem;

void ShiftLastWriteTime(const std::string& path, int seconds) {
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
}

tSavedWriteTime::tSavedWriteTime(const std::string& path)
    : path_(path), value_(fs::last_write_time(path).time_since_epoch().count()) {}

void tSavedWriteTime::Restore() const {
  fs::last_write_time(path_, fs::file_time_type(fs::file_time_type::duration(value_)));
}
#endif

}  // namespace qxtest
