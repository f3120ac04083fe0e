// The two file-system operations of the description database: listing a
// folder by wildcard pattern and reading a file's or folder's last-write time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pxidrivertools/StatusChainedAllocators.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

// Appends the full path of every entry that matches pattern (folder + "\" +
// wildcards), in the order the system lists them; nothing is filtered or
// sorted. -313326 for a null or empty pattern; the warning 313300 when nothing
// matches (it replaces no earlier warning); -313327 when the folder cannot be
// listed; -52000 out of memory (paths appended before stay).
void ListFiles(const char* pattern, std::vector<std::string>& paths, tStatus& status);
// The length of the folder part that ListFiles puts before every name it
// found for this pattern (0 when the pattern names no folder).
size_t ListedFolderLength(const std::string& pattern);

// The last-write time of a file or folder as a Windows file time (100 ns
// units since 1601-01-01 UTC), read in one system call. -313325 for a null
// or empty path or a null output; -313316 when the path cannot be reached or
// its time read. *fileTime is unchanged on failure.
void GetLastWriteTime(const char* path, uint64_t* fileTime, tStatus& status);

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
