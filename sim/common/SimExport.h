// Export form of the stand-ins' entry points: C names, visible from the
// shared object or DLL, so the library's run-time lookup finds them.
#pragma once

#if defined(_WIN32)
#define QXSIM_EXPORT extern "C" __declspec(dllexport)
#else
#define QXSIM_EXPORT extern "C" __attribute__((visibility("default")))
#endif
