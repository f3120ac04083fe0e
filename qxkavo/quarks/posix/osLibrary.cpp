#include "qxkavo/quarks/osLibrary.h"

#include <dlfcn.h>

#include <string>

#include "qxkavo/quarks/osSystem.h"

namespace nQXHALVEK100 {
namespace nQXKAVO000 {
namespace {

bool EndsWithDll(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string tail = name.substr(name.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'd' && (tail[2] | 0x20) == 'l' && (tail[3] | 0x20) == 'l';
}

// A Windows library name becomes the shared object the system would load in
// its place: "qxsmbus.dll" is "qxsmbus.so", "C:\x\y.dll" is "C:/x/y.so".
std::string PosixLibraryName(const char* name) {
  std::string mapped(name);
  for (char& c : mapped) {
    if (c == '\\') c = '/';
  }
  if (EndsWithDll(mapped)) mapped.replace(mapped.size() - 4, 4, ".so");
  return mapped;
}

}  // namespace

tOsModule OsLoadLibrary(const char* utf8Name) {
  if (utf8Name == nullptr) return nullptr;
  try {
    return dlopen(PosixLibraryName(utf8Name).c_str(), RTLD_NOW | RTLD_LOCAL);
  } catch (...) {
    return nullptr;
  }
}

tOsModule OsLoadLibrary(const wchar_t* name) {
  if (name == nullptr) return nullptr;
  uint32_t error = 0;
  const int needed = OsWideToUtf8(name, nullptr, 0, &error);
  if (needed <= 0) return nullptr;
  try {
    std::string narrow(static_cast<size_t>(needed), '\0');
    if (OsWideToUtf8(name, &narrow[0], needed, &error) <= 0) return nullptr;
    return OsLoadLibrary(narrow.c_str());
  } catch (...) {
    return nullptr;
  }
}

tOsSymbol OsGetSymbol(tOsModule module, const char* name) {
  void* address = dlsym(module, name);
  return reinterpret_cast<tOsSymbol>(address);
}

bool OsFreeLibrary(tOsModule module) { return dlclose(module) == 0; }

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
