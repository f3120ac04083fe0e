#include "fuzz/FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace qxfuzz {
namespace {

struct tFolder {
  tFolder() {
    std::random_device random;
    // A folder in memory where there is one: every input is written to a file.
    std::error_code error;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
    path = (base / ("qxhalvek-fuzz-" + std::to_string(random()))).string();
    std::filesystem::create_directories(path);
  }
  ~tFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

const std::string& ProcessFolder() {
  static tFolder folder;
  return folder.path;
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = ProcessFolder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string AsText(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

std::vector<std::string> SplitAtNul(const uint8_t* data, size_t size, size_t maxParts) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && parts.size() < maxParts) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  return parts;
}

tNames NamesIn(const std::string& text, size_t limit) {
  tNames names;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.size() >= 2 && line.front() == '[') {
      const size_t close = line.find(']');
      if (names.sections.size() < limit) names.sections.push_back(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      continue;
    }
    const size_t equals = line.find('=');
    if (equals != std::string::npos && names.keys.size() < limit) {
      std::string key = Trimmed(line.substr(0, equals));
      if (key.size() >= 2 && key.front() == '"' && key.back() == '"') key = key.substr(1, key.size() - 2);
      names.keys.push_back(key);
    }
  }
  return names;
}

void SetEnvironment(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

}  // namespace qxfuzz
