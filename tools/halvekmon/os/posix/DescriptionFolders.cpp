#include "tools/halvekmon/os/DescriptionFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/halvekmon/os/HostPlatform.h"
#include "tools/halvekmon/os/RegistryFile.h"

namespace halvekmon {

// The registry is the export file the library reads; the 32-bit view keeps
// the keys below SOFTWARE\WOW6432Node, as on 64-bit Windows.
std::optional<std::string> MachineRegistryText(const std::string& key, const std::string& value, bool view32) {
  const std::optional<tRegistryFileName> file = RegistryFileName();
  if (!file) return std::nullopt;
  const std::string software = "SOFTWARE\\";
  const bool redirected = view32 && key.compare(0, software.size(), software) == 0;
  return RegistryExportText(file->path, redirected ? software + "WOW6432Node\\" + key.substr(software.size()) : key,
                            value);
}

// The library turns each "\" into "/" before it touches the file system.
std::string ShownPath(const std::string& path) {
  std::string shown = path;
  for (char& c : shown) {
    if (c == '\\') c = '/';
  }
  return shown;
}

std::string DescriptionFileProblem(const std::string& path) {
  struct stat status = {};
  if (stat(path.c_str(), &status) != 0) {
    const int error = errno;
    struct stat link = {};
    // A name gone since it was listed is not there to be read.
    if (lstat(path.c_str(), &link) != 0) return "";
    if (S_ISLNK(link.st_mode) && error == ENOENT) return "it is a link to nothing";
    return std::string("it cannot be opened: ") + std::strerror(error);
  }
  if (S_ISDIR(status.st_mode)) return "it is a folder";
  if (S_ISFIFO(status.st_mode)) return "it is a named pipe";
  if (!S_ISREG(status.st_mode)) return "it is not a regular file";
  if (static_cast<unsigned long long>(status.st_size) > kLargestFileTheLibraryReads) {
    return "it is larger than " + std::to_string(kLargestFileTheLibraryReads >> 20) + " MiB";
  }
  // Only a regular file is opened, so the open cannot wait; O_NONBLOCK all
  // the same, for a file that something put in its place meanwhile.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return std::string("it cannot be opened: ") + std::strerror(errno);
  close(descriptor);
  return "";
}

}  // namespace halvekmon
