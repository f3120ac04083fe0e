#include "qxkavo/quarks/osLibrary.h"

#include <windows.h>

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

tOsModule OsLoadLibrary(const char* utf8Name) {
  return LoadLibraryExA(utf8Name, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

tOsModule OsLoadLibrary(const wchar_t* name) {
  return LoadLibraryExW(name, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

tOsSymbol OsGetSymbol(tOsModule module, const char* name) {
  return reinterpret_cast<tOsSymbol>(GetProcAddress(static_cast<HMODULE>(module), name));
}

bool OsFreeLibrary(tOsModule module) { return FreeLibrary(static_cast<HMODULE>(module)) != FALSE; }

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
