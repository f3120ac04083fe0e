// Platform layer: listing a folder by pattern and reading the last-write time
// of a file or folder. On POSIX every "\" of a path is taken as "/".
#pragma once

#include <cstdint>

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

using tOsFind = void*;

// System error numbers of the file calls, as on Windows.
constexpr uint32_t kOsErrorPathNotFound = 3;

// The name of one listed entry, as WIN32_FIND_DATAA.cFileName holds it.
struct tOsFoundName {
  char name[260];
};

// As FindFirstFileA(pattern): the last component of the pattern, with * and
// ?, is matched without regard to letter case against the folder's entries.
// 0 with *find and the first name, or the system error number:
// ERROR_FILE_NOT_FOUND (2) when nothing matches, kOsErrorPathNotFound when
// the folder does not exist. POSIX never lists "." or "..".
uint32_t OsFindFirstFile(const char* pattern, tOsFind* find, tOsFoundName* found);
// As FindNextFileA: false when no further entry matches.
bool OsFindNextFile(tOsFind find, tOsFoundName* found);
// As FindClose; accepts null.
void OsFindClose(tOsFind find);

// The last-write time of a file or folder as a Windows file time (100 ns
// units since 1601-01-01 UTC), in one system call: stat on POSIX,
// GetFileAttributesExA on Windows. False and *error (ERROR_FILE_NOT_FOUND,
// 2, for a missing path) when it cannot be read.
bool OsGetPathLastWriteTime(const char* path, uint64_t* fileTime, uint32_t* error);

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
