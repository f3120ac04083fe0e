// Platform layer: run-time loading of dynamic libraries.
#pragma once

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

using tOsModule = void*;
using tOsSymbol = void (*)();

// Loads a library as LoadLibraryEx(name, NULL, LOAD_WITH_ALTERED_SEARCH_PATH)
// does; null when it cannot be loaded. On POSIX a name ending in ".dll" loads
// the same name ending in ".so", and backslashes become slashes.
tOsModule OsLoadLibrary(const char* utf8Name);
tOsModule OsLoadLibrary(const wchar_t* name);

// Address of an exported entry point, or null.
tOsSymbol OsGetSymbol(tOsModule module, const char* name);

// Releases one reference to the library; false when the system refuses.
bool OsFreeLibrary(tOsModule module);

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
