#include "pxidrivertools/winlap/Filesystem.h"

#include "qxhalvek.h"
#include "qxkavo/quarks/osFiles.h"
#include "qxkavo/quarks/osSystem.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {
constexpr char kThisSourceFile[] = "pxidrivertools\\winlap\\Filesystem";

// The system's error number for a pattern that matches nothing
// (ERROR_FILE_NOT_FOUND).
constexpr uint32_t kNothingMatches = 2;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string FolderPart(const std::string& pattern) { return pattern.substr(0, ListedFolderLength(pattern)); }

void AppendPath(const std::string& folder, const char* name, std::vector<std::string>& paths, tStatus& status) {
  try {
    paths.push_back(folder + name);
  } catch (...) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

void ListMatches(const char* pattern, std::vector<std::string>& paths, tStatus& status) {
  std::string folder;
  try {
    folder = FolderPart(pattern);
  } catch (...) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    return;
  }
  nQXKAVO000::tOsFind find = nullptr;
  nQXKAVO000::tOsFoundName found;
  const uint32_t error = nQXKAVO000::OsFindFirstFile(pattern, &find, &found);
  if (error == kNothingMatches) {
    QX_RECORD(status, QXHALVEK_WARNING_NO_FILE_OR_FOLDER_TIME);
    return;
  }
  if (error != 0) {
    QX_RECORD(status, nQXKAVO000::OsErrorIsOutOfMemory(error) ? QXHALVEK_ERROR_OUT_OF_MEMORY
                                                              : QXHALVEK_ERROR_FOLDER_UNLISTABLE);
    return;
  }
  do {
    AppendPath(folder, found.name, paths, status);
  } while (!HoldsError(status) && nQXKAVO000::OsFindNextFile(find, &found));
  nQXKAVO000::OsFindClose(find);
}

}  // namespace

// The folder part of a pattern, ending in its separator. Separators at the
// very end of the pattern are passed over, then the text is cut after the
// last separator before them. A pattern without a folder gives an empty part,
// so the names found stay relative.
size_t ListedFolderLength(const std::string& pattern) {
  size_t end = pattern.size();
  while (end > 0 && IsSeparator(pattern[end - 1])) --end;
  while (end > 0 && !IsSeparator(pattern[end - 1])) --end;
  return end;
}

void ListFiles(const char* pattern, std::vector<std::string>& paths, tStatus& status) {
  if (HoldsError(status)) return;
  if (pattern == nullptr || pattern[0] == '\0') {
    QX_RECORD(status, QXHALVEK_ERROR_EMPTY_PATTERN);
    return;
  }
  ListMatches(pattern, paths, status);
}

void GetLastWriteTime(const char* path, uint64_t* fileTime, tStatus& status) {
  if (HoldsError(status)) return;
  if (path == nullptr || path[0] == '\0' || fileTime == nullptr) {
    QX_RECORD(status, QXHALVEK_ERROR_BAD_PATH_OR_TEXT);
    return;
  }
  // One call answers for the entry's existence and its time, so every
  // failure means the entry cannot be reached.
  uint32_t error = 0;
  uint64_t lastWrite = 0;
  if (!nQXKAVO000::OsGetPathLastWriteTime(path, &lastWrite, &error)) {
    QX_RECORD(status,
              nQXKAVO000::OsErrorIsOutOfMemory(error) ? QXHALVEK_ERROR_OUT_OF_MEMORY : QXHALVEK_ERROR_FILE_UNREADABLE);
    return;
  }
  *fileTime = lastWrite;
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
