// Reads one value of a key below HKEY_LOCAL_MACHINE into a buffer of its own,
// and turns the system's error numbers into status codes.
#pragma once

#include <cstdint>

#include "pxidrivertools/StatusChainedAllocators.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

class cRegistryHelper {
 public:
  // Value valueName of HKLM\subKey, read through the process's own registry
  // view with KEY_READ: a heap buffer holding the value's bytes followed by a
  // wide terminator (release it with FreeValue), with *type and *size (in
  // bytes, without the added terminator). The type is not checked. Null when
  // the key or value cannot be read (the mapped code is recorded; *size is 0
  // after a failed second read) or on -52000.
  static void* ReadValue(const wchar_t* subKey, const wchar_t* valueName, uint32_t* type, uint64_t* size,
                         tStatus& status);
  static void FreeValue(void* value);

  // Records the status code of a system error number: 0 records nothing,
  // numbers without a code of their own record -52003.
  static void RecordSystemError(uint32_t systemError, tStatus& status);
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
