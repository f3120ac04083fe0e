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

tOsEntry OsOpenEntry(const char* path, uint32_t* error) {
  const HANDLE handle = CreateFileA(path, 0, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return kNoEntry;
  }
  return reinterpret_cast<tOsEntry>(handle);
}

bool OsGetLastWriteTime(tOsEntry entry, uint64_t* fileTime, uint32_t* error) {
  FILETIME lastAccess;
  FILETIME lastWrite;
  if (!GetFileTime(reinterpret_cast<HANDLE>(entry), nullptr, &lastAccess, &lastWrite)) {
    *error = GetLastError();
    return false;
  }
  *fileTime = (static_cast<uint64_t>(lastWrite.dwHighDateTime) << 32) | lastWrite.dwLowDateTime;
  return true;
}

void OsCloseEntry(tOsEntry entry) {
  if (entry != kNoEntry) CloseHandle(reinterpret_cast<HANDLE>(entry));
}

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
