// Reads one value of a key below HKEY_LOCAL_MACHINE into a buffer of its own,
// and turns the system's error numbers into status codes.
#pragma once

#include <cstdint>

#include "pxidrivertools/StatusChainedAllocators.h"
#include "qxkavo/quarks/osRegistry.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

// Sets of value types a read accepts: one bit per type number.
constexpr uint32_t RegistryTypeBit(uint32_t type) { return type < 32 ? 1u << type : 0; }

class cRegistryHelper {
 public:
  static constexpr uint32_t kTextTypes =
      RegistryTypeBit(nQXKAVO000::kRegSz) | RegistryTypeBit(nQXKAVO000::kRegExpandSz);
  static constexpr uint32_t kAnyType = 0xFFFFFFFFu;

  // Value valueName of HKLM\subKey, read through the process's own registry
  // view with KEY_READ: a heap buffer holding the value's bytes followed by
  // zeros up to a whole wide terminator on a wchar_t boundary (release it
  // with FreeValue), with *type and *size (in bytes, without the added
  // zeros). Null when the key or value cannot be read (the mapped code is
  // recorded; *size is 0 after a failed second read), when the value's type
  // is not among acceptedTypes (-52003, *size 0) or on -52000.
  static void* ReadValue(const wchar_t* subKey, const wchar_t* valueName, uint32_t acceptedTypes, uint32_t* type,
                         uint64_t* size, tStatus& status);
  static void FreeValue(void* value);

  // Records the status code of a system error number: 0 records nothing,
  // numbers without a code of their own record -52003.
  static void RecordSystemError(uint32_t systemError, tStatus& status);
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
