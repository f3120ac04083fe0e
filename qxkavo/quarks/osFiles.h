// Platform layer: listing a folder by pattern and reading the last-write time
// of a file or folder. On POSIX every "\" of a path is taken as "/".
#pragma once

#include <cstdint>

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

using tOsFind = void*;
using tOsEntry = intptr_t;
constexpr tOsEntry kNoEntry = -1;

// System error numbers of the file calls, as on Windows.
constexpr uint32_t kOsErrorPathNotFound = 3;

// The name of one listed entry, as WIN32_FIND_DATAA.cFileName holds it.
struct tOsFoundName {
  char name[260];
};

// As FindFirstFileA(pattern): the last component of the pattern, with * and
// ?, is matched without regard to letter case against the folder's entries.
// 0 with *find and the first name, or the system error number: 2 when nothing
// matches, 3 when the folder does not exist. POSIX never lists "." or "..".
uint32_t OsFindFirstFile(const char* pattern, tOsFind* find, tOsFoundName* found);
// As FindNextFileA: false when no further entry matches.
bool OsFindNextFile(tOsFind find, tOsFoundName* found);
// As FindClose; accepts null.
void OsFindClose(tOsFind find);

// As CreateFileA(path, 0, 0, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
// NULL), which opens folders too: the entry, or kNoEntry and *error (2 for a
// missing path on POSIX).
tOsEntry OsOpenEntry(const char* path, uint32_t* error);
// As GetFileTime: the last-write time as a Windows file time (100 ns units
// since 1601-01-01 UTC); false and *error when it cannot be read.
bool OsGetLastWriteTime(tOsEntry entry, uint64_t* fileTime, uint32_t* error);
// As CloseHandle; accepts kNoEntry.
void OsCloseEntry(tOsEntry entry);

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
