// The one safe open of the POSIX platform layer for the files the library
// reads whole (descriptions and the registry file), shared by the file and
// registry calls.
#pragma once

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

// Opens path (as it stands, within folder or with AT_FDCWD) for reading, only
// when it is a regular file of at most kOsLargestReadableFile bytes; -1
// otherwise. *outOfMemory (when given) is set when the open failed for lack
// of memory.
int OpenRegularFileForReading(int folder, const char* path, bool* outOfMemory);

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
