#include "qxkavo/quarks/osFileOpen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qxkavo/quarks/osSystem.h"

namespace nQXHALVEK100 {
namespace nQXKAVO000 {
namespace {

// One read asks for at most this much, as read(2) moves no more at once.
constexpr size_t kLargestRead = size_t{1} << 30;

// Paths up to this length are made on the stack.
constexpr size_t kShortPath = 512;

// The system composes Windows-style paths; the file system here wants
// slashes.
void MakeSlashes(char* path) {
  for (char* p = path; *p != '\0'; ++p) {
    if (*p == '\\') *p = '/';
  }
}

tOsFile OpenForReading(const char* path, bool* outOfMemory) {
  int descriptor = -1;
  do {
    descriptor = open(path, O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0 && errno == ENOMEM && outOfMemory != nullptr) *outOfMemory = true;
  return descriptor < 0 ? kNoFile : descriptor;
}

}  // namespace

tOsFile OsOpenFileForReading(const wchar_t* path, bool* outOfMemory) {
  if (outOfMemory != nullptr) *outOfMemory = false;
  if (path == nullptr) return kNoFile;
  uint32_t error = 0;
  const int needed = OsWideToUtf8(path, nullptr, 0, &error);
  if (needed <= 0) return kNoFile;
  try {
    std::string narrow(static_cast<size_t>(needed), '\0');
    if (OsWideToUtf8(path, &narrow[0], needed, &error) <= 0) return kNoFile;
    narrow.resize(static_cast<size_t>(needed) - 1);
    MakeSlashes(&narrow[0]);
    return OpenForReading(narrow.c_str(), outOfMemory);
  } catch (...) {
    if (outOfMemory != nullptr) *outOfMemory = true;
    return kNoFile;
  }
}

tOsFile OsOpenFileForReadingUtf8(const char* path, bool* outOfMemory) {
  if (outOfMemory != nullptr) *outOfMemory = false;
  if (path == nullptr) return kNoFile;
  const size_t length = std::strlen(path);
  if (length < kShortPath) {
    char local[kShortPath];
    std::memcpy(local, path, length + 1);
    MakeSlashes(local);
    return OpenForReading(local, outOfMemory);
  }
  try {
    std::string copy(path, length);
    MakeSlashes(&copy[0]);
    return OpenForReading(copy.c_str(), outOfMemory);
  } catch (...) {
    if (outOfMemory != nullptr) *outOfMemory = true;
    return kNoFile;
  }
}

bool OsGetFileSize(tOsFile file, uint64_t* size) {
  struct stat info;
  if (fstat(static_cast<int>(file), &info) != 0 || info.st_size < 0) return false;
  *size = static_cast<uint64_t>(info.st_size);
  return true;
}

int64_t OsReadFile(tOsFile file, void* buffer, size_t size) {
  for (;;) {
    const ssize_t got = read(static_cast<int>(file), buffer, size < kLargestRead ? size : kLargestRead);
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

void OsCloseFile(tOsFile file) {
  if (file != kNoFile) close(static_cast<int>(file));
}

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
