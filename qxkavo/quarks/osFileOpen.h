// Platform layer: reading a file by a wide-character or UTF-8 path, in as few system
// calls as the file allows (open, size, one read, close).
#pragma once

#include <cstddef>
#include <cstdint>

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

using tOsFile = intptr_t;
constexpr tOsFile kNoFile = -1;

// The largest file the library reads: far more than any registry file or
// hardware description holds (the deepest descriptions the tests load are
// 2 MB), far less than memory. A larger file is refused as one that cannot
// be opened, so that a name put in place of a real file (a sparse or runaway
// file, a link to a device) cannot make the library read without end.
constexpr uint64_t kOsLargestReadableFile = uint64_t{8} << 20;

// Opens the file for reading in binary mode, as _wfopen(path, L"rb") does
// (others may read and write it meanwhile); kNoFile when it cannot be opened.
// Only a regular file of at most kOsLargestReadableFile bytes opens: a
// folder, a device, a pipe or a FIFO is refused, and the open never waits
// for one (a FIFO without a writer would hold it for ever).
// On POSIX the path is converted to UTF-8 and each backslash becomes a slash.
// *outOfMemory (when given) tells whether a failed open ran out of memory.
tOsFile OsOpenFileForReading(const wchar_t* path, bool* outOfMemory = nullptr);
// The same for a UTF-8 path (valid UTF-8: the caller has checked it), which
// on POSIX needs no conversion but the slashes.
tOsFile OsOpenFileForReadingUtf8(const char* path, bool* outOfMemory = nullptr);
// The file's size at this moment; false when it cannot be told.
bool OsGetFileSize(tOsFile file, uint64_t* size);
// A folder held open while many files in it are opened, so that each open
// looks up the file's name only, not the whole path again.
using tOsFolder = intptr_t;
constexpr tOsFolder kNoFolder = -1;

// The folder of the first length bytes of a UTF-8 path; kNoFolder when it
// cannot be opened, and always on Windows, which opens every file by its
// full path.
tOsFolder OsOpenFolder(const char* utf8Path, size_t length);
// Accepts kNoFolder.
void OsCloseFolder(tOsFolder folder);
// As OsOpenFileForReadingUtf8(path), where folder was opened from path's
// first nameOffset bytes: the rest of path is opened within it. With
// kNoFolder the whole path is opened.
tOsFile OsOpenFileInFolder(tOsFolder folder, const char* path, size_t nameOffset, bool* outOfMemory = nullptr);

// Reads up to size bytes at the current position: the count read, 0 at the
// end of the file, -1 on a read error.
int64_t OsReadFile(tOsFile file, void* buffer, size_t size);
// Accepts kNoFile.
void OsCloseFile(tOsFile file);

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
