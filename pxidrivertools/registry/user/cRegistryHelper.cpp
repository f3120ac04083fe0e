#include "pxidrivertools/registry/user/cRegistryHelper.h"

#include <cstring>
#include <new>

#include "qxkavo/quarks/osRegistry.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {
constexpr char kThisSourceFile[] = "pxidrivertools\\registry\\user\\cRegistryHelper";
constexpr char kMemorySourceFile[] = "qxkavo/quarks/memory";

struct tErrorCode {
  uint32_t systemError;
  int32_t code;
};

// The system error numbers that have a status code of their own; any other
// number is recorded as QXHALVEK_ERROR_GENERAL_FAILURE.
constexpr tErrorCode kErrorCodes[] = {
    {997, QXHALVEK_WARNING_OPERATION_PENDING},      // ERROR_IO_PENDING (a warning)
    {8, QXHALVEK_ERROR_OUT_OF_MEMORY},              // ERROR_NOT_ENOUGH_MEMORY
    {14, QXHALVEK_ERROR_OUT_OF_MEMORY},             // ERROR_OUTOFMEMORY
    {1450, QXHALVEK_ERROR_OUT_OF_MEMORY},           // ERROR_NO_SYSTEM_RESOURCES
    {50, QXHALVEK_ERROR_NOT_SUPPORTED},             // ERROR_NOT_SUPPORTED
    {1, QXHALVEK_ERROR_NOT_SUPPORTED},              // ERROR_INVALID_FUNCTION
    {31, QXHALVEK_ERROR_GENERAL_FAILURE},           // ERROR_GEN_FAILURE
    {1117, QXHALVEK_ERROR_GENERAL_FAILURE},         // ERROR_IO_DEVICE
    {87, QXHALVEK_ERROR_INVALID_PARAMETER},         // ERROR_INVALID_PARAMETER
    {2, QXHALVEK_ERROR_NOT_FOUND},                  // ERROR_FILE_NOT_FOUND
    {121, QXHALVEK_ERROR_TIMEOUT},                  // ERROR_SEM_TIMEOUT
    {1359, QXHALVEK_ERROR_SYSTEM_SERVICE},          // ERROR_INTERNAL_ERROR
    {5, QXHALVEK_ERROR_ACCESS_DENIED},              // ERROR_ACCESS_DENIED
    {21, QXHALVEK_ERROR_DEVICE_NOT_READY},          // ERROR_NOT_READY
    {1617, QXHALVEK_ERROR_DEVICE_REMOVED},          // ERROR_DEVICE_REMOVED
    {38, QXHALVEK_ERROR_END_OF_FILE},               // ERROR_HANDLE_EOF
    {122, QXHALVEK_ERROR_SYSTEM_BUFFER_TOO_SMALL},  // ERROR_INSUFFICIENT_BUFFER
    {639, QXHALVEK_ERROR_INSUFFICIENT_POWER},       // ERROR_INSUFFICIENT_POWER
    {183, QXHALVEK_ERROR_ALREADY_EXISTS},           // ERROR_ALREADY_EXISTS
    {0xE0000204, QXHALVEK_ERROR_NOT_FOUND},         // ERROR_KEY_DOES_NOT_EXIST (device installation)
};

int32_t CodeOfSystemError(uint32_t systemError) {
  for (const tErrorCode& entry : kErrorCodes) {
    if (entry.systemError == systemError) return entry.code;
  }
  return QXHALVEK_ERROR_GENERAL_FAILURE;
}

// The second read of a value, once the first has given its size. The buffer
// is that size rounded up to whole wide characters, plus room for a wide
// terminator, and is zero-filled past the value, so that a value of any size
// can be read as terminated wide text without leaving its buffer.
void* ReadIntoBuffer(nQXKAVO000::tOsKey key, const wchar_t* valueName, uint32_t acceptedTypes, uint32_t needed,
                     uint32_t* type, uint64_t* size, tStatus& status) {
  const size_t wholeUnits = (static_cast<size_t>(needed) + sizeof(wchar_t) - 1) / sizeof(wchar_t);
  const size_t capacity = (wholeUnits + 1) * sizeof(wchar_t);
  auto* buffer = static_cast<unsigned char*>(::operator new(capacity, std::nothrow));
  if (buffer == nullptr) {
    SetStatusCode(status, QXHALVEK_ERROR_OUT_OF_MEMORY, kComponentName, kMemorySourceFile, __LINE__);
    return nullptr;
  }
  uint32_t valueType = 0;
  uint32_t got = needed;
  const uint32_t error = nQXKAVO000::OsQueryValue(key, valueName, &valueType, buffer, &got);
  *size = 0;
  if (error != 0 || (acceptedTypes & RegistryTypeBit(valueType)) == 0) {
    if (error != 0) {
      cRegistryHelper::RecordSystemError(error, status);
    } else {
      QX_RECORD(status, QXHALVEK_ERROR_GENERAL_FAILURE);  // a value of another type than the caller reads
    }
    ::operator delete(buffer);
    return nullptr;
  }
  std::memset(buffer + got, 0, capacity - got);
  *type = valueType;
  *size = got;
  return buffer;
}
}  // namespace

void* cRegistryHelper::ReadValue(const wchar_t* subKey, const wchar_t* valueName, uint32_t acceptedTypes,
                                 uint32_t* type, uint64_t* size, tStatus& status) {
  if (HoldsError(status)) return nullptr;
  uint32_t ignoredType = 0;
  uint64_t ignoredSize = 0;
  if (type == nullptr) type = &ignoredType;
  if (size == nullptr) size = &ignoredSize;
  nQXKAVO000::tOsKey key = nullptr;
  uint32_t error = nQXKAVO000::OsOpenMachineKey(subKey, nQXKAVO000::kKeyRead, &key);
  if (error != 0) {
    RecordSystemError(error, status);
    return nullptr;
  }
  uint32_t needed = 0;
  error = nQXKAVO000::OsQueryValue(key, valueName, nullptr, nullptr, &needed);
  void* value = nullptr;
  if (error != 0) {
    RecordSystemError(error, status);
  } else {
    value = ReadIntoBuffer(key, valueName, acceptedTypes, needed, type, size, status);
  }
  nQXKAVO000::OsCloseKey(key);
  return value;
}

void cRegistryHelper::FreeValue(void* value) { ::operator delete(value); }

void cRegistryHelper::RecordSystemError(uint32_t systemError, tStatus& status) {
  if (systemError == 0) return;
  QX_RECORD(status, CodeOfSystemError(systemError));
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
