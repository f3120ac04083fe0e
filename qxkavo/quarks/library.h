// A loaded-library handle and the four operations every vendor-library
// wrapper uses to load its library and resolve its entry points.
#pragma once

#include "pxidrivertools/StatusChainedAllocators.h"
#include "qxkavo/quarks/osLibrary.h"

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

// Embedded by value in each wrapper and zeroed by its constructor. Owns one
// module reference while loaded is true.
struct tLibrary {
  bool loaded;
  tOsModule module;
};

void OpenLibrary(const char* fileName, tLibrary* library, tStatus& status);
void OpenLibrary(const wchar_t* fileName, tLibrary* library, tStatus& status);
tOsSymbol GetLibrarySymbol(tLibrary* library, const char* name, tStatus& status);
void CloseLibrary(tLibrary* library, tStatus& status);

// Resolves one entry point into a typed slot of a wrapper's entry table.
template <typename tFunction>
void ResolveEntry(tLibrary* library, const char* name, tFunction& slot, tStatus& status) {
  slot = reinterpret_cast<tFunction>(GetLibrarySymbol(library, name, status));
}

// Unloads the library on a private record whose outcome is dropped, as every
// wrapper's destructor does.
inline void ReleaseLibrary(tLibrary* library) {
  if (!library->loaded) return;
  tStatus ignored = FreshStatus();
  CloseLibrary(library, ignored);
}

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
