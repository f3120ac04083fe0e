// The DLL entry point: attach and detach of the library on Windows. A failed
// attach makes the library refuse to load.
#include <windows.h>

#include "source/LibraryLifetime.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      DisableThreadLibraryCalls(instance);
      return nQXHALVEK100::AttachProcess() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      nQXHALVEK100::DetachProcess();
      return TRUE;
    default:
      return TRUE;
  }
}
