#include "qxkavo/quarks/osFileOpen.h"

#include <windows.h>

#include <string>

#include "qxkavo/quarks/osSystem.h"

namespace nQXHALVEK100 {
namespace nQXKAVO000 {
namespace {

// One ReadFile asks for at most this much (its count is 32 bits).
constexpr size_t kLargestRead = size_t{1} << 30;

HANDLE AsHandle(tOsFile file) { return reinterpret_cast<HANDLE>(file); }

// Whether an open handle is a regular file the library may read whole: a
// file on a disk (not a device, pipe or console), not a folder, and not
// larger than kOsLargestReadableFile.
bool IsReadableRegularFile(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return false;
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  const uint64_t size = (static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  return size <= kOsLargestReadableFile;
}

}  // namespace

// Opening a file never waits on Windows (a pipe that is busy fails at once);
// what was opened is then checked on its handle.
tOsFile OsOpenFileForReading(const wchar_t* path, bool* outOfMemory) {
  if (outOfMemory != nullptr) *outOfMemory = false;
  if (path == nullptr) return kNoFile;
  const HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    if (IsReadableRegularFile(handle)) return reinterpret_cast<tOsFile>(handle);
    CloseHandle(handle);
    return kNoFile;
  }
  const DWORD error = GetLastError();
  if (outOfMemory != nullptr) *outOfMemory = OsErrorIsOutOfMemory(error);
  return kNoFile;
}

// The wide path on the stack when it is short, as most are.
tOsFile OsOpenFileForReadingUtf8(const char* path, bool* outOfMemory) {
  if (outOfMemory != nullptr) *outOfMemory = false;
  if (path == nullptr) return kNoFile;
  uint32_t error = 0;
  wchar_t local[MAX_PATH + 1];
  if (OsMultiByteToWide(kOsCodePageUtf8, path, local, MAX_PATH + 1, &error) > 0) {
    return OsOpenFileForReading(local, outOfMemory);
  }
  if (error != ERROR_INSUFFICIENT_BUFFER) return kNoFile;
  const int units = OsMultiByteToWide(kOsCodePageUtf8, path, nullptr, 0, &error);
  if (units <= 0) return kNoFile;
  try {
    std::wstring wide(static_cast<size_t>(units), L'\0');
    if (OsMultiByteToWide(kOsCodePageUtf8, path, &wide[0], units, &error) <= 0) return kNoFile;
    return OsOpenFileForReading(wide.c_str(), outOfMemory);
  } catch (...) {
    if (outOfMemory != nullptr) *outOfMemory = true;
    return kNoFile;
  }
}

tOsFolder OsOpenFolder(const char* /*utf8Path*/, size_t /*length*/) { return kNoFolder; }

void OsCloseFolder(tOsFolder /*folder*/) {}

tOsFile OsOpenFileInFolder(tOsFolder /*folder*/, const char* path, size_t /*nameOffset*/, bool* outOfMemory) {
  return OsOpenFileForReadingUtf8(path, outOfMemory);
}

bool OsGetFileSize(tOsFile file, uint64_t* size) {
  LARGE_INTEGER length;
  if (!GetFileSizeEx(AsHandle(file), &length) || length.QuadPart < 0) return false;
  *size = static_cast<uint64_t>(length.QuadPart);
  return true;
}

int64_t OsReadFile(tOsFile file, void* buffer, size_t size) {
  DWORD got = 0;
  const DWORD wanted = static_cast<DWORD>(size < kLargestRead ? size : kLargestRead);
  if (!ReadFile(AsHandle(file), buffer, wanted, &got, nullptr)) return -1;
  return got;
}

void OsCloseFile(tOsFile file) {
  if (file != kNoFile) CloseHandle(AsHandle(file));
}

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
