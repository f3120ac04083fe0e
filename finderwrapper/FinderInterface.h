// The calls this system makes into the monitor module finder library
// "qxcmmu.dll". Every entry point returns a 32-bit status: 0 on success,
// otherwise one of the library's own codes, which the wrapper records
// unchanged.
#pragma once

#include <cstdint>

namespace nQXHALVEK100 {
namespace nFinder {

constexpr uint32_t kAttributeProduct = 0;  // an item's product identifier, 32 bits
constexpr uint32_t kMonitorModuleProduct = 0xF001;

extern "C" {
using tOpenList = int32_t (*)(uint32_t* count, uint64_t* list);
using tCloseList = int32_t (*)(uint64_t list);
using tGetNthItem = int32_t (*)(uint64_t list, uint32_t n, uint64_t* item);
using tGetU32Attribute = int32_t (*)(uint64_t item, uint32_t attribute, uint32_t* value);
// The text stays valid at least until the call returns.
using tGetStringAttribute = int32_t (*)(uint64_t item, uint32_t attribute, const char** text);
using tOpenDevice = int32_t (*)(uint64_t item);
using tCloseDevice = int32_t (*)(uint64_t item);
using tGetDoubleAttribute = int32_t (*)(uint64_t item, uint32_t attribute, double* value);
}

}  // namespace nFinder
}  // namespace nQXHALVEK100
