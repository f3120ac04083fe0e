#include "qxkavo/quarks/osFileOpen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qxkavo/quarks/osSystem.h"
#include "qxkavo/quarks/posix/regularFile.h"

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

// Opens path (slashes already made) within folder, or as it stands with
// AT_FDCWD.
int OpenIn(int folder, const char* path, int flags, bool* outOfMemory) {
  int descriptor = -1;
  do {
    descriptor = openat(folder, path, flags | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0 && errno == ENOMEM && outOfMemory != nullptr) *outOfMemory = true;
  return descriptor;
}

// Calls open with the first length bytes of path, terminated and with
// slashes: made on the stack when short. Without memory for a long one, -1
// (kNoFile and kNoFolder alike).
static_assert(kNoFile == kNoFolder, "a failed open of either kind is -1");
template <typename tOpen>
tOsFile WithSlashes(const char* path, size_t length, bool* outOfMemory, tOpen open) {
  if (length < kShortPath) {
    char local[kShortPath];
    std::memcpy(local, path, length);
    local[length] = '\0';
    MakeSlashes(local);
    return open(local);
  }
  try {
    std::string copy(path, length);
    MakeSlashes(&copy[0]);
    return open(copy.c_str());
  } catch (...) {
    if (outOfMemory != nullptr) *outOfMemory = true;
    return kNoFile;
  }
}

// Whether an open descriptor is a regular file the library may read whole.
bool IsReadableRegularFile(int descriptor) {
  struct stat info;
  return fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
         static_cast<uint64_t>(info.st_size) <= kOsLargestReadableFile;
}

tOsFile OpenForReading(int folder, const char* path, bool* outOfMemory) {
  const int descriptor = OpenRegularFileForReading(folder, path, outOfMemory);
  return descriptor < 0 ? kNoFile : descriptor;
}

}  // namespace

// The open never waits: with O_NONBLOCK a FIFO opens at once, with or
// without a writer. What was opened is then checked on its descriptor, so
// that nothing can take the name's place between the check and the reads,
// and O_NONBLOCK is cleared again for the reads (it is the only status flag
// the open set that F_SETFL changes). O_NOCTTY keeps a terminal from
// becoming the process's own.
int OpenRegularFileForReading(int folder, const char* path, bool* outOfMemory) {
  const int descriptor = OpenIn(folder, path, O_RDONLY | O_NONBLOCK | O_NOCTTY, outOfMemory);
  if (descriptor < 0) return -1;
  if (!IsReadableRegularFile(descriptor) || fcntl(descriptor, F_SETFL, 0) != 0) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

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
    return OpenForReading(AT_FDCWD, narrow.c_str(), outOfMemory);
  } catch (...) {
    if (outOfMemory != nullptr) *outOfMemory = true;
    return kNoFile;
  }
}

tOsFile OsOpenFileForReadingUtf8(const char* path, bool* outOfMemory) {
  return OsOpenFileInFolder(kNoFolder, path, 0, outOfMemory);
}

tOsFolder OsOpenFolder(const char* utf8Path, size_t length) {
  if (utf8Path == nullptr || length == 0 || std::memchr(utf8Path, '\0', length) != nullptr) return kNoFolder;
  return WithSlashes(utf8Path, length, nullptr, [](const char* path) -> tOsFolder {
    const int descriptor = OpenIn(AT_FDCWD, path, O_RDONLY | O_DIRECTORY, nullptr);
    return descriptor < 0 ? kNoFolder : descriptor;
  });
}

void OsCloseFolder(tOsFolder folder) {
  if (folder != kNoFolder) close(static_cast<int>(folder));
}

// The name within the folder gets its slashes as the whole path would, so
// that it names the same file.
tOsFile OsOpenFileInFolder(tOsFolder folder, const char* path, size_t nameOffset, bool* outOfMemory) {
  if (outOfMemory != nullptr) *outOfMemory = false;
  if (path == nullptr) return kNoFile;
  const bool within = folder != kNoFolder && path[nameOffset] != '\0';
  const int base = within ? static_cast<int>(folder) : AT_FDCWD;
  const char* name = within ? path + nameOffset : path;
  return WithSlashes(name, std::strlen(name), outOfMemory,
                     [&](const char* made) { return OpenForReading(base, made, outOfMemory); });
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
