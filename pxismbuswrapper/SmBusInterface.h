// The calls this system makes into the SMBus library "qxsmbus.dll".
// Every entry point returns a 32-bit status: 0 on success, otherwise one of
// the library's own codes, which the wrapper records unchanged.
#pragma once

#include <cstdint>

namespace nQXHALVEK100 {
namespace nSmBus {

// Bus attributes.
constexpr uint32_t kAttributeEnable = 1001;          // u32, set to 1 before transfers
constexpr uint32_t kAttributeVendorId = 101;         // u16, system module maker's PCI vendor identifier
constexpr uint32_t kAttributeDeviceId = 102;         // u16, system module's PCI device identifier
constexpr uint32_t kAttributeModuleVersion = 0x20004;  // u32, system module version word

extern "C" {
using tOpen = int32_t (*)(const char* busName, uint64_t* handle);
using tClose = int32_t (*)(uint64_t handle);
using tLock = int32_t (*)(uint64_t handle);
using tUnlock = int32_t (*)(uint64_t handle);
using tGetAttribute = int32_t (*)(uint64_t handle, uint32_t attribute, void* value);
using tSetAttribute = int32_t (*)(uint64_t handle, uint32_t attribute, const void* value);
using tQuickWrite = int32_t (*)(uint64_t handle, uint8_t address);
using tSendByte = int32_t (*)(uint64_t handle, uint8_t address, uint8_t data, uint32_t flag);
using tReceiveByte = int32_t (*)(uint64_t handle, uint8_t address, uint32_t flag, uint8_t* data);
using tReadByte = int32_t (*)(uint64_t handle, uint8_t address, uint8_t command, uint32_t zero, uint8_t* data);
using tReadWord = int32_t (*)(uint64_t handle, uint8_t address, uint8_t command, uint32_t zero, uint16_t* data);
using tReadBlock = int32_t (*)(uint64_t handle, uint8_t address, uint8_t command, uint32_t zero,
                               uint32_t* byteCount, uint8_t* data);
}

}  // namespace nSmBus
}  // namespace nQXHALVEK100
