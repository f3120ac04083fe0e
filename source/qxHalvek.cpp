// The fifteen exported functions. Each builds a fresh status record for the
// call, checks its pointer arguments before the session handle, and returns
// the record's final code.
#if defined(__GNUC__) && !defined(_WIN32)
#define QXHALVEK_API __attribute__((visibility("default")))
#else
#define QXHALVEK_API  // the DLL's exports and their ordinals come from the .def file
#endif

#include "include/qxhalvek.h"

#include <cstring>
#include <string>

#include "source/Version.h"
#include "source/cDeviceManager.h"

using nQXHALVEK100::cDeviceManager;
using nQXHALVEK100::FreshStatus;
using nQXHALVEK100::HoldsError;
using nQXHALVEK100::tStatus;

namespace {
constexpr char kLibraryVersion[] = QXHALVEK_VERSION_TEXT;

int32_t InvalidArgument() { return QXHALVEK_ERROR_INVALID_ARGUMENT; }

// Runs one device operation on the session's device, which stays alive for
// the whole call.
template <typename tOperation>
int32_t WithDevice(uint32_t sessionHandle, tOperation operation) {
  tStatus status = FreshStatus();
  cDeviceManager::tDeviceCall call = cDeviceManager::Instance().BeginDeviceCall(sessionHandle, status);
  if (HoldsError(status)) return status.code;
  operation(*call.Device(), status);
  return status.code;
}

int32_t GetString(uint32_t sessionHandle, uint32_t attributeId, uint32_t index, char* buffer, uint32_t* bufferSize) {
  if (buffer == nullptr || bufferSize == nullptr) return InvalidArgument();
  if (attributeId == QXHALVEK_ATTR_LIBRARY_VERSION) {
    if (*bufferSize < sizeof kLibraryVersion) {
      *bufferSize = sizeof kLibraryVersion;
      return QXHALVEK_ERROR_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, kLibraryVersion, sizeof kLibraryVersion);
    return QXHALVEK_SUCCESS;
  }
  tStatus status = FreshStatus();
  cDeviceManager::tDeviceCall call = cDeviceManager::Instance().BeginDeviceCall(sessionHandle, status);
  if (HoldsError(status)) return status.code;
  std::string text;
  call.Device()->GetSTR(attributeId, index, text, status);
  if (HoldsError(status)) return status.code;
  if (*bufferSize < text.size() + 1) {
    *bufferSize = static_cast<uint32_t>(text.size() + 1);
    return QXHALVEK_ERROR_BUFFER_TOO_SMALL;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return status.code;
}
}  // namespace

extern "C" {

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_OpenSession(const char* resourceName, uint32_t* sessionHandle) {
  return QxHalvek_OpenSession_Advanced(resourceName, 0, sessionHandle);
}

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_OpenSession_Advanced(const char* resourceName, uint32_t openOptions,
                                                                 uint32_t* sessionHandle) {
  if (resourceName == nullptr || sessionHandle == nullptr) return InvalidArgument();
  tStatus status = FreshStatus();
  *sessionHandle = cDeviceManager::Instance().OpenSession(resourceName, openOptions, status);
  return status.code;
}

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_CloseSession(uint32_t sessionHandle) {
  cDeviceManager::Instance().CloseSession(sessionHandle);
  return QXHALVEK_SUCCESS;
}

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_GetIndexedAttributeD64(uint32_t sessionHandle, uint32_t attributeId,
                                                                   uint32_t index, double* value) {
  if (value == nullptr) return InvalidArgument();
  return WithDevice(sessionHandle, [&](nQXHALVEK100::iDevice& device, tStatus& status) {
    device.GetD64(attributeId, index, value, status);
  });
}

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_GetIndexedAttributeU32(uint32_t sessionHandle, uint32_t attributeId,
                                                                   uint32_t index, uint32_t* value) {
  if (value == nullptr) return InvalidArgument();
  return WithDevice(sessionHandle, [&](nQXHALVEK100::iDevice& device, tStatus& status) {
    device.GetU32(attributeId, index, value, status);
  });
}

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_GetIndexedAttributeU64(uint32_t sessionHandle, uint32_t attributeId,
                                                                   uint32_t index, uint64_t* value) {
  if (value == nullptr) return InvalidArgument();
  return WithDevice(sessionHandle, [&](nQXHALVEK100::iDevice& device, tStatus& status) {
    device.GetU64(attributeId, index, value, status);
  });
}

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_GetIndexedAttributeSTR(uint32_t sessionHandle, uint32_t attributeId,
                                                                   uint32_t index, char* buffer,
                                                                   uint32_t* bufferSize) {
  return GetString(sessionHandle, attributeId, index, buffer, bufferSize);
}

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_GetAttributeD64(uint32_t sessionHandle, uint32_t attributeId,
                                                            double* value) {
  return QxHalvek_GetIndexedAttributeD64(sessionHandle, attributeId, 0, value);
}

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_GetAttributeU32(uint32_t sessionHandle, uint32_t attributeId,
                                                            uint32_t* value) {
  return QxHalvek_GetIndexedAttributeU32(sessionHandle, attributeId, 0, value);
}

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_GetAttributeU64(uint32_t sessionHandle, uint32_t attributeId,
                                                            uint64_t* value) {
  return QxHalvek_GetIndexedAttributeU64(sessionHandle, attributeId, 0, value);
}

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_GetAttributeSTR(uint32_t sessionHandle, uint32_t attributeId,
                                                            char* buffer, uint32_t* bufferSize) {
  return GetString(sessionHandle, attributeId, 0, buffer, bufferSize);
}

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_SetIndexedAttributeD64(uint32_t sessionHandle, uint32_t attributeId,
                                                                   uint32_t index, double value) {
  return WithDevice(sessionHandle, [&](nQXHALVEK100::iDevice& device, tStatus& status) {
    device.SetD64(attributeId, index, &value, status);
  });
}

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_SetIndexedAttributeU32(uint32_t sessionHandle, uint32_t attributeId,
                                                                   uint32_t index, uint32_t value) {
  return WithDevice(sessionHandle, [&](nQXHALVEK100::iDevice& device, tStatus& status) {
    device.SetU32(attributeId, index, &value, status);
  });
}

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_SetIndexedAttributeU64(uint32_t sessionHandle, uint32_t attributeId,
                                                                   uint32_t index, uint64_t value) {
  return WithDevice(sessionHandle, [&](nQXHALVEK100::iDevice& device, tStatus& status) {
    device.SetU64(attributeId, index, &value, status);
  });
}

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_SetIndexedAttributeSTR(uint32_t sessionHandle, uint32_t attributeId,
                                                                   uint32_t index, const char* value) {
  if (value == nullptr) return InvalidArgument();
  return WithDevice(sessionHandle, [&](nQXHALVEK100::iDevice& device, tStatus& status) {
    device.SetSTR(attributeId, index, value, status);
  });
}

}  // extern "C"
