#include "qxkavo/quarks/osFileOpen.h"

#include <string>

#include "qxkavo/quarks/osSystem.h"

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

// The system composes Windows-style paths; the file system here wants UTF-8
// with slashes.
std::FILE* OsOpenFileForReading(const wchar_t* path) {
  if (path == nullptr) return nullptr;
  uint32_t error = 0;
  const int needed = OsWideToUtf8(path, nullptr, 0, &error);
  if (needed <= 0) return nullptr;
  try {
    std::string narrow(static_cast<size_t>(needed), '\0');
    if (OsWideToUtf8(path, &narrow[0], needed, &error) <= 0) return nullptr;
    narrow.resize(static_cast<size_t>(needed) - 1);
    for (char& c : narrow) {
      if (c == '\\') c = '/';
    }
    return std::fopen(narrow.c_str(), "rb");
  } catch (...) {
    return nullptr;
  }
}

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
