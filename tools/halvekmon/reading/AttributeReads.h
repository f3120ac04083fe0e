// Reads of one attribute through the library's C interface, each giving the
// value or the status code that kept it from being read.
#pragma once

#include <cstdint>

#include "tools/halvekmon/reading/Snapshot.h"

namespace halvekmon {

tNumber ReadU32(uint32_t session, uint32_t attribute, uint32_t index = 0);
tNumber ReadU64(uint32_t session, uint32_t attribute, uint32_t index = 0);
tNumber ReadD64(uint32_t session, uint32_t attribute, uint32_t index = 0);
tText ReadText(uint32_t session, uint32_t attribute, uint32_t index = 0);

// The library's version string (attribute 0, needs no session).
std::string LibraryVersion();

}  // namespace halvekmon
