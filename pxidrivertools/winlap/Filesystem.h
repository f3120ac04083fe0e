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
// sorted. QXHALVEK_ERROR_EMPTY_PATTERN for a null or empty pattern;
// QXHALVEK_WARNING_NO_FILE_OR_FOLDER_TIME when nothing matches (a warning
// already in the record stays); QXHALVEK_ERROR_FOLDER_UNLISTABLE when the
// folder cannot be listed; QXHALVEK_ERROR_OUT_OF_MEMORY when memory runs out
// (the paths appended before it stay).
void ListFiles(const char* pattern, std::vector<std::string>& paths, tStatus& status);
// The length of the folder part that ListFiles puts before every name it
// found for this pattern (0 when the pattern names no folder).
size_t ListedFolderLength(const std::string& pattern);

// The last-write time of a file or folder as a Windows file time (100 ns
// units since 1601-01-01 UTC), read in one system call.
// QXHALVEK_ERROR_BAD_PATH_OR_TEXT for a null or empty path or a null output;
// QXHALVEK_ERROR_FILE_UNREADABLE when the path cannot be reached or its time
// read, QXHALVEK_ERROR_OUT_OF_MEMORY when the system lacked memory for the
// call. *fileTime is unchanged on failure.
void GetLastWriteTime(const char* path, uint64_t* fileTime, tStatus& status);

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
