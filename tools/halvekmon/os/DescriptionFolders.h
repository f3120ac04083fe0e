// Where the library looks for the hardware description of a part, and the
// files there that it cannot read. The library passes over a description
// file it cannot read without a word, and then only says that it has no
// description for the part's vendor and model. The monitor finds the same
// folders (the resource manager's "Path" in the registry, and below it the
// folders of the part's kind) to name such files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace halvekmon {

enum class eDescribedPart { kChassis, kController };

// The folders the library lists for that kind of part, in the order it
// lists them, each ending in a separator, as this system shows paths ("/"
// on POSIX, "\" on Windows). None when the registry gives no base path.
std::vector<std::string> DescriptionFolders(eDescribedPart part);

struct tUnreadableFile {
  std::string path;     // as the system shows it
  std::string problem;  // "it is a folder", ...
};

struct tUnreadableFiles {
  std::vector<tUnreadableFile> named;  // the first ones, at most as many as asked for
  size_t more = 0;                     // how many more there are
};

// The description files (named "*.ini" in any letter case) in `folders`
// that exist but that the library cannot read; at most `mostNamed` of them
// named, in the order of the folders and of the names in each, the rest
// counted.
tUnreadableFiles FindUnreadableDescriptions(const std::vector<std::string>& folders, size_t mostNamed);

// ---- One implementation per system, under os/posix and os/win32 ----

// A text value of a key below HKEY_LOCAL_MACHINE as the library reads it;
// with `view32` through the 32-bit registry view. Nothing when the key or a
// text (REG_SZ) value of that name is missing.
std::optional<std::string> MachineRegistryText(const std::string& key, const std::string& value, bool view32);

// A path the library composed with "\", as this system shows it.
std::string ShownPath(const std::string& path);

// What keeps the library from reading the file at `path` (UTF-8) as a
// description: "it is a folder", "it is larger than 8 MiB", "it cannot be
// opened: ..."; empty when it can be read, or is no longer there.
std::string DescriptionFileProblem(const std::string& path);

}  // namespace halvekmon
