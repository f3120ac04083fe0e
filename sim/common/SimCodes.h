// Status codes of the simulated vendor libraries themselves (beyond the codes
// each library's call protocol defines, such as -313032 for a short buffer).
// All stand-ins share them; sim/README.md lists them.
#pragma once

#include <cstdint>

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

// The size protocol shared by the configuration and CMC stand-ins: the
// caller's buffer was too small and the needed size has been written back.
constexpr int32_t kBufferTooSmall = -313032;

}  // namespace qxsim
