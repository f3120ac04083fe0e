#include "tools/halvekmon/os/RegistryFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "tools/halvekmon/os/HostPlatform.h"

namespace halvekmon {
namespace {

// The first line of the file as the library reads it: UTF-16LE after its
// byte-order mark, or UTF-8 with or without one; without its line end and
// the blanks before it. Characters beyond ASCII matter not: no header has
// them.
std::string FirstLine(const std::string& start) {
  std::string line;
  if (start.size() >= 2 && static_cast<unsigned char>(start[0]) == 0xFF &&
      static_cast<unsigned char>(start[1]) == 0xFE) {
    for (size_t at = 2; at + 1 < start.size(); at += 2) line += start[at + 1] == '\0' ? start[at] : '?';
  } else {
    line = start.compare(0, 3, "\xEF\xBB\xBF") == 0 ? start.substr(3) : start;
  }
  line = line.substr(0, line.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

}  // namespace

std::string RegistryExportProblem(const std::string& path) {
  // Only a regular file is opened: a named pipe would keep the open waiting
  // for a writer (the library never opens one either).
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return "does not exist";
  if (error) return "cannot be read: " + error.message();
  if (status.type() == std::filesystem::file_type::directory) return "is a folder, not a file";
  if (status.type() != std::filesystem::file_type::regular) return "is not a regular file";
  // The library reads a larger file as an empty registry.
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size > kLargestFileTheLibraryReads) {
    return "is larger than the " + std::to_string(kLargestFileTheLibraryReads >> 20) + " MiB the library reads";
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::string("cannot be read: ") + std::strerror(errno);
  char start[512];
  const size_t got = std::fread(start, 1, sizeof start, file);
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  std::fclose(file);
  if (failed) return std::string("cannot be read: ") + std::strerror(readError);
  if (got == 0) return "is empty";
  const std::string line = FirstLine(std::string(start, got));
  if (line == kRegistryExportVersion5 || line == kRegistryExportVersion4) return "";
  return std::string("is not a registry export (its first line is neither \"") + kRegistryExportVersion5 +
         "\" nor \"" + kRegistryExportVersion4 + "\")";
}

std::string RegistryFileExplanation() {
  const std::optional<tRegistryFileName> name = RegistryFileName();
  if (!name) return "";
  const std::string problem = RegistryExportProblem(name->path);
  return "the registry file " + name->path +
         (name->fromEnvironment ? " (from QXHALVEK_REGISTRY) " : " (the default, QXHALVEK_REGISTRY unset) ") +
         (problem.empty() ? "lacks it" : problem);
}

}  // namespace halvekmon
