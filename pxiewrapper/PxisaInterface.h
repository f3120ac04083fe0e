// The PXISA system-module plug-in interface: a vendor's plug-in library,
// registered per vendor and model under
// HKEY_LOCAL_MACHINE\SOFTWARE\PXISA\Services\System Modules\<vendor>\<model>
// (value "Library"), performs SMBus operations on the vendor's behalf.
#pragma once

#include <cstdint>

namespace nQXHALVEK100 {
namespace nPxisa {

constexpr uint32_t kOperationReadByte = 4;
constexpr uint32_t kOperationReadWord = 6;
constexpr uint32_t kOperationReadBlock = 9;

extern "C" {
using tGetCount = int32_t (*)(const char* vendor, const char* model, uint32_t* count);
// byteCount: in, the number of bytes wanted; out, the number read.
using tSMBusOperation = int32_t (*)(const char* moduleField, const char* busName, uint32_t operation,
                                    uint32_t address, uint32_t command, uint32_t zero1, uint32_t zero2,
                                    uint64_t zero3, uint32_t* byteCount, void* data);
}

}  // namespace nPxisa
}  // namespace nQXHALVEK100
