#include "qxkavo/quarks/osFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace nQXHALVEK100 {
namespace nQXKAVO000 {
namespace {

constexpr uint32_t kOsErrorFileNotFound = 2;
constexpr uint32_t kOsErrorAccessDenied = 5;
constexpr uint32_t kOsErrorNotEnoughMemory = 8;
constexpr uint32_t kOsErrorGenFailure = 31;
constexpr uint32_t kOsErrorInvalidParameter = 87;

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600;

struct tPosixFind {
  DIR* folder;
  std::string namePattern;
};

std::string PosixPath(const char* path) {
  std::string mapped(path);
  for (char& c : mapped) {
    if (c == '\\') c = '/';
  }
  return mapped;
}

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Length of the UTF-8 sequence at text[i], so that ? takes one character.
size_t CharacterLength(std::string_view text, size_t i) {
  size_t length = 1;
  while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) ++length;
  return length;
}

// Wildcard match without regard to letter case. When the text after a star
// fails to match, the match goes back to the last star and lets it take one
// character more; only that star is ever gone back to, so no pattern takes
// exponential time. The name is looked at where the listing holds it,
// without a copy.
bool Matches(std::string_view pattern, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t starPattern = std::string_view::npos;
  size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = ++p;
      starName = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharacterLength(name, n);
    } else if (p < pattern.size() && FoldCase(pattern[p]) == FoldCase(name[n])) {
      ++p;
      ++n;
    } else if (starPattern != std::string_view::npos) {
      p = starPattern;
      starName += CharacterLength(name, starName);
      n = starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool NextMatch(tPosixFind* find, tOsFoundName* found) {
  while (const dirent* entry = readdir(find->folder)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    const size_t length = std::strlen(name);
    if (length >= sizeof found->name || !Matches(find->namePattern, std::string_view(name, length))) continue;
    std::memcpy(found->name, name, length + 1);
    return true;
  }
  return false;
}

uint32_t FolderError(int error) {
  if (error == ENOENT || error == ENOTDIR) return kOsErrorPathNotFound;
  if (error == EACCES || error == EPERM) return kOsErrorAccessDenied;
  if (error == ENOMEM) return kOsErrorNotEnoughMemory;
  return kOsErrorGenFailure;
}

}  // namespace

uint32_t OsFindFirstFile(const char* pattern, tOsFind* find, tOsFoundName* found) {
  if (pattern == nullptr) return kOsErrorInvalidParameter;
  try {
    const std::string path = PosixPath(pattern);
    const size_t slash = path.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    auto* search = new tPosixFind{nullptr, slash == std::string::npos ? path : path.substr(slash + 1)};
    search->folder = opendir(folderPath.c_str());
    if (search->folder == nullptr) {
      const uint32_t error = FolderError(errno);
      delete search;
      return error;
    }
    if (!NextMatch(search, found)) {
      OsFindClose(search);
      return kOsErrorFileNotFound;
    }
    *find = search;
    return 0;
  } catch (...) {
    return kOsErrorNotEnoughMemory;
  }
}

bool OsFindNextFile(tOsFind find, tOsFoundName* found) { return NextMatch(static_cast<tPosixFind*>(find), found); }

void OsFindClose(tOsFind find) {
  auto* search = static_cast<tPosixFind*>(find);
  if (search == nullptr) return;
  closedir(search->folder);
  delete search;
}

bool OsGetPathLastWriteTime(const char* path, uint64_t* fileTime, uint32_t* error) {
  if (path == nullptr) {
    *error = kOsErrorInvalidParameter;
    return false;
  }
  struct stat info;
  int result = -1;
  try {
    result = stat(PosixPath(path).c_str(), &info);
  } catch (...) {
    *error = kOsErrorNotEnoughMemory;
    return false;
  }
  if (result != 0) {
    *error = (errno == ENOENT || errno == ENOTDIR) ? kOsErrorFileNotFound
             : (errno == EACCES || errno == EPERM) ? kOsErrorAccessDenied
             : errno == ENOMEM                     ? kOsErrorNotEnoughMemory
                                                   : kOsErrorGenFailure;
    return false;
  }
  const int64_t intervals = (static_cast<int64_t>(info.st_mtim.tv_sec) + kEpochDifference) * 10000000 +
                            static_cast<int64_t>(info.st_mtim.tv_nsec) / 100;
  *fileTime = static_cast<uint64_t>(intervals);
  return true;
}

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
