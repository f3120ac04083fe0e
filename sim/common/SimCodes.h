// Status codes of the simulated vendor libraries themselves (beyond the codes
// each library's call protocol defines, which come from the library's own
// interface header, such as the short-buffer code of the configuration
// library). sim/README.md lists them.
#pragma once

#include <cstdint>

#include "cfgapi/CfgApiInterface.h"

namespace qxsim {

constexpr int32_t kSuccess = 0;
constexpr int32_t kInvalidArgument = -319001;  // a null pointer or an unusable size
constexpr int32_t kUnknownSession = -319002;   // a session, list or bus handle the stand-in never gave out
constexpr int32_t kNotFound = -319003;         // no such component, item, address, attribute or index
constexpr int32_t kNotSupported = -319004;     // an entry point the stand-in offers but does not implement
constexpr int32_t kWrongType = -319005;        // the value exists but is not of the type asked for
constexpr int32_t kUnreachable = -319006;      // no controller answers at that address
constexpr int32_t kReadOnly = -319007;         // the value cannot be written
constexpr int32_t kInternalError = -319099;    // the stand-in ran out of memory or met an internal fault

// Codes of the SMBus stand-ins beyond those all stand-ins share.
constexpr int32_t kPecMismatch = -319101;   // the transfer's PEC flag is not what the device accepts
constexpr int32_t kBusNotLocked = -319102;  // Unlock by a handle that does not hold the bus lock

// The size protocol shared by the configuration and CMC stand-ins: the
// caller's buffer was too small and the needed size has been written back.
constexpr int32_t kBufferTooSmall = nQXHALVEK100::nCfgApi::kBufferTooSmall;

}  // namespace qxsim
