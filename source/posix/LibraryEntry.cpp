// Attach and detach of the shared object on POSIX systems. The constructor
// runs after the library's static objects are built, because this file is
// linked last; a shared object cannot refuse to load, so a failed attach
// leaves no description database and every lookup then reports
// QXHALVEK_ERROR_NO_DATABASE.
#include "source/LibraryLifetime.h"

namespace {

__attribute__((constructor)) void OnLibraryLoad() { static_cast<void>(nQXHALVEK100::AttachProcess()); }

__attribute__((destructor)) void OnLibraryUnload() { nQXHALVEK100::DetachProcess(); }

}  // namespace
