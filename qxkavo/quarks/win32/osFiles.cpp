#include "qxkavo/quarks/osFiles.h"

#include <windows.h>

#include <cstring>

namespace nQXHALVEK100 {
namespace nQXKAVO000 {
namespace {

void CopyName(const WIN32_FIND_DATAA& data, tOsFoundName* found) {
  static_assert(sizeof found->name == sizeof data.cFileName, "one name buffer size");
  std::memcpy(found->name, data.cFileName, sizeof found->name);
  found->name[sizeof found->name - 1] = '\0';
}

}  // namespace

uint32_t OsFindFirstFile(const char* pattern, tOsFind* find, tOsFoundName* found) {
  WIN32_FIND_DATAA data;
  const HANDLE handle = FindFirstFileA(pattern, &data);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  CopyName(data, found);
  *find = handle;
  return 0;
}

bool OsFindNextFile(tOsFind find, tOsFoundName* found) {
  WIN32_FIND_DATAA data;
  if (!FindNextFileA(static_cast<HANDLE>(find), &data)) return false;
  CopyName(data, found);
  return true;
}

void OsFindClose(tOsFind find) {
  if (find != nullptr) FindClose(static_cast<HANDLE>(find));
}

bool OsGetPathLastWriteTime(const char* path, uint64_t* fileTime, uint32_t* error) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
    *error = GetLastError();
    return false;
  }
  *fileTime = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  return true;
}

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
