// The calls this system makes into the chassis management controller
// library "qxcmcapi.dll". Every entry point returns a 32-bit status: 0 on
// success, otherwise one of the library's own codes, which the wrapper records
// unchanged.
#pragma once

#include <cstdint>

namespace nQXHALVEK100 {
namespace nCmcApi {

// The library's own code for a fan that has no status value of its own. The
// fan's state is then read from the controller's status entry for that fan.
constexpr int32_t kNoFanStatus = -313116;

extern "C" {
using tOpenSession = int32_t (*)(const char* address, uint64_t* session);
using tCloseSession = int32_t (*)(uint64_t session);
// size: in, the buffer size; after a failure, the size the string needs.
using tGetAttributeString = int32_t (*)(uint64_t session, uint32_t attribute, uint32_t index, char* buffer,
                                        uint32_t* size);
using tGetAttributeD64 = int32_t (*)(uint64_t session, uint32_t attribute, uint32_t index, double* value);
using tGetAttributeU32 = int32_t (*)(uint64_t session, uint32_t attribute, uint32_t index, uint32_t* value);
using tSetAttributeU32 = int32_t (*)(uint64_t session, uint32_t attribute, uint32_t index, uint32_t value);
}

}  // namespace nCmcApi
}  // namespace nQXHALVEK100
