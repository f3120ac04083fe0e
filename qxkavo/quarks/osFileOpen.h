// Platform layer: opening a file for reading by a wide-character path.
#pragma once

#include <cstdio>

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

// Opens the file in binary mode for reading, as _wfopen(path, L"rb") does;
// null when it cannot be opened. On POSIX the path is converted to UTF-8 and
// each backslash becomes a slash. The caller closes the stream with fclose.
std::FILE* OsOpenFileForReading(const wchar_t* path);

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
