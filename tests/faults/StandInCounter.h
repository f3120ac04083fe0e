// The simulated vendor libraries' call counters (QxSim_CallCount), read
// beside the library without going through it.
#pragma once

#include <cstdint>

namespace faultmatrix {

// How often this process has called the entry point, in the stand-in that
// exports it (told by the entry point's prefix); 0 when that stand-in
// cannot be loaded.
uint64_t StandInCalls(const char* entryPoint);

}  // namespace faultmatrix
