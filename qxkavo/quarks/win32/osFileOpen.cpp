#include "qxkavo/quarks/osFileOpen.h"

#include <stdio.h>

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

std::FILE* OsOpenFileForReading(const wchar_t* path) {
  if (path == nullptr) return nullptr;
  return _wfopen(path, L"rb");
}

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
