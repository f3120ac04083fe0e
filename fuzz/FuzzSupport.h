// Helpers shared by the fuzz targets: the input as a file or as text, cut
// into parts, and a folder of the process's own for the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qxfuzz {

// A fresh folder for this process, removed at exit.
const std::string& ProcessFolder();

// Writes bytes to the file name in the process's folder and returns its path.
std::string WriteFile(const std::string& name, const std::string& bytes);

std::string AsText(const uint8_t* data, size_t size);

// The input cut at every NUL byte (at most maxParts parts; the last one
// keeps the rest).
std::vector<std::string> SplitAtNul(const uint8_t* data, size_t size, size_t maxParts);

// The names of the "[section]" lines and of the "key=" lines of an INI or
// registry text, at most limit of each, for readers that need names that
// exist in the input.
struct tNames {
  std::vector<std::string> sections;
  std::vector<std::string> keys;
};
tNames NamesIn(const std::string& text, size_t limit);

// Sets an environment variable for the process and the libraries it loads.
void SetEnvironment(const char* name, const std::string& value);

}  // namespace qxfuzz
