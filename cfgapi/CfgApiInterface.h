// The calls this system makes into the PXI configuration library
// "qxpxicfgapi.dll": function types of the entry points it calls, the
// library's own status record, and the configuration numbers it uses.
#pragma once

#include <cstdint>

namespace nQXHALVEK100 {
namespace nCfgApi {

// Every library call returns 0 on success, or else one of the library's own
// codes. This one says the buffer was too small; the library has then written
// back the count or size it needs, so the caller can grow the buffer and ask
// again.
constexpr int32_t kBufferTooSmall = -313032;

// Component kinds.
constexpr uint32_t kKindChassis = 2;
constexpr uint32_t kKindController = 20;
constexpr uint32_t kKindPeripheralModule = 512;

// Component attributes.
constexpr uint32_t kAttributeVendor = 256;           // string
constexpr uint32_t kAttributeModel = 257;            // string
constexpr uint32_t kAttributeResourceName = 274;     // string
constexpr uint32_t kAttributeMonitorable = 275;      // 32-bit, non-zero lets the component be opened
constexpr uint32_t kAttributeSystemModule = 276;     // string, the system module descriptor

// The library's stored status, filled by QxPxiCfgApi_GetLastStatus.
struct tCfgApiStatus {
  int32_t code;
  char component[32];
  char file[32];
  uint32_t line;
};

extern "C" {
using tInitialize = int32_t (*)(uint64_t* session);
using tFinalize = int32_t (*)(uint64_t session);
using tGetComponentList = int32_t (*)(uint64_t session, uint32_t kind, uint64_t* components, uint32_t* count);
using tGetDeviceBusDevFunc = int32_t (*)(uint64_t session, uint64_t component, uint8_t* bus, uint8_t* device,
                                         uint8_t* function);
using tGetContainingChassis = int32_t (*)(uint64_t session, uint64_t component, uint64_t* chassis);
using tGetAttribute = int32_t (*)(uint64_t session, uint64_t component, uint32_t attribute, void* buffer,
                                  uint32_t* size);
using tGetLastStatus = int32_t (*)(uint64_t session, tCfgApiStatus* status);
using tClearStatus = int32_t (*)(uint64_t session);
}

}  // namespace nCfgApi
}  // namespace nQXHALVEK100
