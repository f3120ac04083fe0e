// Reads one value of a key below HKEY_LOCAL_MACHINE into a buffer of its own,
// and turns the system's error numbers into status codes.
#pragma once

#include <cstdint>

#include "pxidrivertools/StatusChainedAllocators.h"
#include "qxkavo/quarks/osRegistry.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

// A read names the value types it accepts as a set of bits, one bit per type
// number; a type number of 32 or more has no bit and is never accepted.
constexpr uint32_t RegistryTypeBit(uint32_t type) { return type < 32 ? 1u << type : 0; }

class cRegistryHelper {
 public:
  static constexpr uint32_t kTextTypes =
      RegistryTypeBit(nQXKAVO000::kRegSz) | RegistryTypeBit(nQXKAVO000::kRegExpandSz);
  static constexpr uint32_t kAnyType = 0xFFFFFFFFu;

  // Reads the value valueName of HKLM\subKey through the process's own
  // registry view, with KEY_READ. Gives a heap buffer (release it with
  // FreeValue) holding the value's bytes, then zeros up to and including a
  // whole wide terminator on a wchar_t boundary, so that a text value is
  // always terminated; *type and *size (in bytes, without the added zeros)
  // are set. Null when the key or value cannot be read (the system's error is
  // recorded as its status code, and *size is 0 when the second read failed),
  // when the value's type is not among acceptedTypes
  // (QXHALVEK_ERROR_GENERAL_FAILURE, *size 0), or when memory runs out
  // (QXHALVEK_ERROR_OUT_OF_MEMORY). type and size may be null.
  static void* ReadValue(const wchar_t* subKey, const wchar_t* valueName, uint32_t acceptedTypes, uint32_t* type,
                         uint64_t* size, tStatus& status);
  static void FreeValue(void* value);

  // Records the status code of a system error number. 0 records nothing; a
  // number without a code of its own records QXHALVEK_ERROR_GENERAL_FAILURE.
  static void RecordSystemError(uint32_t systemError, tStatus& status);
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
