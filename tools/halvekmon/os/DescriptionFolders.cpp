#include "tools/halvekmon/os/DescriptionFolders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace halvekmon {
namespace {

constexpr char kResourceManagerKey[] = "SOFTWARE\\Quovix\\QX-KESTRA\\CurrentVersion";
constexpr char kResourceManagerValue[] = "Path";

// The library keeps at most this many characters of the base path.
constexpr size_t kLongestBasePath = 259;

// The folders below the base path that the library lists for each kind of
// part, in the order it lists them: a controller's PXI Express
// descriptions first, then its PXI ones.
struct tKindFolders {
  eDescribedPart part;
  std::vector<const char*> folders;
};

const tKindFolders kKindFolders[] = {
    {eDescribedPart::kChassis, {"PXIe Chassis\\"}},
    {eDescribedPart::kController, {"PXIe System Modules\\", "Hardware Descriptions\\Controllers\\"}},
};

// Whether a folder entry is one the library's listing of "*.ini" yields.
bool IsDescriptionName(const std::string& name) {
  constexpr char kSuffix[] = ".ini";
  constexpr size_t kLength = sizeof kSuffix - 1;
  if (name.size() < kLength) return false;
  for (size_t i = 0; i < kLength; ++i) {
    const char c = name[name.size() - kLength + i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kSuffix[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> DescriptionFolders(eDescribedPart part) {
  // The library reads the base path again as long as it is empty, and
  // composes the folders relative to the current folder then.
  const std::optional<std::string> base = MachineRegistryText(kResourceManagerKey, kResourceManagerValue, true);
  if (!base) return {};
  std::vector<std::string> folders;
  for (const tKindFolders& kind : kKindFolders) {
    if (kind.part != part) continue;
    for (const char* folder : kind.folders) folders.push_back(ShownPath(base->substr(0, kLongestBasePath) + folder));
  }
  return folders;
}

tUnreadableFiles FindUnreadableDescriptions(const std::vector<std::string>& folders, size_t mostNamed) {
  namespace fs = std::filesystem;
  tUnreadableFiles found;
  for (const std::string& folder : folders) {
    // The folder as the library composed it; an empty one is the current
    // folder. Its files are taken in the order of their names, so that the
    // same files are named every time.
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator entry(folder.empty() ? fs::path(".") : fs::u8path(folder), error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
      std::string name = entry->path().filename().u8string();
      if (IsDescriptionName(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      std::string problem = DescriptionFileProblem(folder + name);
      if (problem.empty()) continue;
      if (found.named.size() < mostNamed) {
        found.named.push_back({folder + name, std::move(problem)});
      } else {
        ++found.more;
      }
    }
  }
  return found;
}

}  // namespace halvekmon
