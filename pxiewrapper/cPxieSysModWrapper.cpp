#include "pxiewrapper/cPxieSysModWrapper.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "pxidrivertools/StringUtil.h"
#include "pxidrivertools/registry/user/cRegistryHelper.h"

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "pxiewrapper\\cPxieSysModWrapper";
constexpr wchar_t kSystemModulesKey[] = L"SOFTWARE\\PXISA\\Services\\System Modules";
constexpr wchar_t kLibraryValue[] = L"Library";
constexpr size_t kSeparatorLength = 2;  // "##"

// A field buffer holding up to 255 characters of text and a terminator.
char* NewField(const char* text, size_t length, tStatus& status) {
  auto* field = static_cast<char*>(NewWithStatus(kDescriptorFieldSize, status));
  if (field == nullptr) return nullptr;
  length = std::min<size_t>(length, kDescriptorFieldSize - 1);
  std::memcpy(field, text, length);
  field[length] = '\0';
  return field;
}

void FreeField(char* field) { ::operator delete(field); }

void StoreResult(int32_t result, tStatus& status) {
  if (result != 0) QX_RECORD(status, result);
}

bool RejectNull(const void* argument, tStatus& status) {
  if (argument != nullptr) return false;
  QX_RECORD(status, QXHALVEK_ERROR_INVALID_PARAMETER);
  return true;
}

// A library may report more bytes than the buffer it was given; never pass
// such a count on.
void ClampCount(uint32_t* byteCount, uint32_t capacity) { *byteCount = std::min(*byteCount, capacity); }
}  // namespace

cPxieSysModWrapper::cPxieSysModWrapper(const char* descriptor, tStatus& status)
    : plugIn_(),
      smBusOperation_(nullptr),
      getCount_(nullptr),
      vendor_(nullptr),
      model_(nullptr),
      moduleField_(nullptr),
      busName_(nullptr),
      smBus_(status),
      smBusOpen_(false) {
  if (HoldsError(status)) return;
  if (descriptor == nullptr || descriptor[0] == '\0') {
    QX_RECORD(status, QXHALVEK_ERROR_INVALID_PARAMETER);
    return;
  }
  if (std::strchr(descriptor, '#') == nullptr) {
    busName_ = NewField(descriptor, std::strlen(descriptor), status);
    OpenBuiltIn(status);
    return;
  }
  SplitDescriptor(descriptor, status);
  if (HoldsError(status)) return;
  if (std::strcmp(vendor_, kBuiltInSystemModuleVendor) == 0) {
    OpenBuiltIn(status);
  } else {
    OpenPlugIn(status);
  }
}

cPxieSysModWrapper::~cPxieSysModWrapper() {
  nQXKAVO000::ReleaseLibrary(&plugIn_);
  if (smBusOpen_) smBus_.Entries().Close(smBus_.BusHandle());
  FreeField(vendor_);
  FreeField(model_);
  FreeField(moduleField_);
  FreeField(busName_);
  // smBus_ unloads the SMBus library as it is destroyed.
}

// "vendor##model##module field##bus name": each separator is found as the
// next "#", and the field after it starts two characters later (never past
// the end, so a single trailing "#" leaves an empty bus name). The bus name is
// the rest of the text.
void cPxieSysModWrapper::SplitDescriptor(const char* descriptor, tStatus& status) {
  const size_t total = std::strlen(descriptor);
  const char* fieldStart[3] = {};
  size_t fieldLength[3] = {};
  size_t start = 0;
  for (int field = 0; field < 3; ++field) {
    const char* separator = std::strchr(descriptor + start, '#');
    if (separator == nullptr) {
      QX_RECORD(status, QXHALVEK_ERROR_INVALID_PARAMETER);
      return;
    }
    const auto position = static_cast<size_t>(separator - descriptor);
    fieldStart[field] = descriptor + start;
    fieldLength[field] = position - start;
    start = std::min(position + kSeparatorLength, total);
  }
  vendor_ = NewField(fieldStart[0], fieldLength[0], status);
  model_ = NewField(fieldStart[1], fieldLength[1], status);
  moduleField_ = NewField(fieldStart[2], fieldLength[2], status);
  busName_ = NewField(descriptor + start, total - start, status);
}

void cPxieSysModWrapper::OpenBuiltIn(tStatus& status) {
  if (HoldsError(status)) return;
  smBus_.Open(busName_, status);
  smBusOpen_ = !HoldsError(status);
}

void cPxieSysModWrapper::OpenPlugIn(tStatus& status) {
  std::wstring vendor;
  std::wstring model;
  nQxPxiDriverTools_1_0::ToWide(vendor_, vendor, nQxPxiDriverTools_1_0::kCodePageAnsi, status);
  nQxPxiDriverTools_1_0::ToWide(model_, model, nQxPxiDriverTools_1_0::kCodePageAnsi, status);
  if (HoldsError(status)) return;
  std::wstring subKey;
  try {
    subKey = std::wstring(kSystemModulesKey) + L"\\" + vendor + L"\\" + model;
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    return;
  }

  uint32_t type = 0;
  uint64_t size = 0;
  void* library =
      nQxPxiDriverTools_1_0::cRegistryHelper::ReadValue(subKey.c_str(), kLibraryValue,
                                                        nQxPxiDriverTools_1_0::cRegistryHelper::kTextTypes, &type,
                                                        &size, status);
  if (library != nullptr) {
    nQXKAVO000::OpenLibrary(static_cast<const wchar_t*>(library), &plugIn_, status);
    nQxPxiDriverTools_1_0::cRegistryHelper::FreeValue(library);
  }
  nQXKAVO000::ResolveEntry(&plugIn_, "PXISA_SystemModule_SMBusOperation", smBusOperation_, status);
  nQXKAVO000::ResolveEntry(&plugIn_, "PXISA_SystemModule_GetCount", getCount_, status);
  if (getCount_ != nullptr) {
    uint32_t count = 0;
    StoreResult(getCount_(vendor_, model_, &count), status);
    if (count == 0) QX_RECORD(status, QXHALVEK_ERROR_NOT_FOUND);
  }
  // A plug-in path that failed is never used: reads then fail at once
  // instead of reaching a plug-in that has no such system module.
  if (HoldsError(status)) smBusOperation_ = nullptr;
}

void cPxieSysModWrapper::PlugInOperation(uint32_t operation, uint8_t address, uint8_t command,
                                         uint32_t* byteCount, void* data, tStatus& status) {
  if (smBusOperation_ == nullptr) {  // construction failed
    QX_RECORD(status, QXHALVEK_ERROR_INVALID_PARAMETER);
    return;
  }
  StoreResult(smBusOperation_(moduleField_, busName_, operation, address, command, 0, 0, 0, byteCount, data),
              status);
}

void cPxieSysModWrapper::ReadByte(uint8_t address, uint8_t command, uint8_t* data, tStatus& status) {
  if (HoldsError(status)) return;
  if (smBusOpen_) {
    smBus_.ReadByte(address, command, data, status);
    return;
  }
  if (RejectNull(data, status)) return;
  uint8_t value = *data;
  uint32_t count = sizeof value;
  PlugInOperation(nPxisa::kOperationReadByte, address, command, &count, &value, status);
  if (!HoldsError(status)) *data = value;
}

void cPxieSysModWrapper::ReadWord(uint8_t address, uint8_t command, uint16_t* data, tStatus& status) {
  if (HoldsError(status)) return;
  if (smBusOpen_) {
    smBus_.ReadWord(address, command, data, status);
    return;
  }
  if (RejectNull(data, status)) return;
  uint16_t value = *data;
  uint32_t count = sizeof value;
  PlugInOperation(nPxisa::kOperationReadWord, address, command, &count, &value, status);
  if (!HoldsError(status)) *data = value;
}

void cPxieSysModWrapper::ReadBlock(uint8_t address, uint8_t command, uint32_t* byteCount, uint8_t* data,
                                   tStatus& status) {
  if (HoldsError(status)) return;
  if (RejectNull(byteCount, status) || RejectNull(data, status)) return;
  const uint32_t capacity = *byteCount;
  if (smBusOpen_) {
    smBus_.ReadBlock(address, command, byteCount, data, status);
  } else {
    PlugInOperation(nPxisa::kOperationReadBlock, address, command, byteCount, data, status);
  }
  ClampCount(byteCount, capacity);
}

void cPxieSysModWrapper::GetAttribute(uint32_t attribute, void* value, tStatus& status) {
  if (HoldsError(status)) return;
  if (!smBusOpen_) {
    QX_RECORD(status, QXHALVEK_ERROR_NOT_SUPPORTED);
    return;
  }
  smBus_.GetAttribute(attribute, value, status);
}

void cPxieSysModWrapper::SetAttribute(uint32_t attribute, const void* value, tStatus& status) {
  if (HoldsError(status)) return;
  if (!smBusOpen_) {
    QX_RECORD(status, QXHALVEK_ERROR_NOT_SUPPORTED);
    return;
  }
  smBus_.SetAttribute(attribute, value, status);
}

uint32_t cPxieSysModWrapper::GetVersion(tStatus& status) {
  if (HoldsError(status)) return 0;
  if (!smBusOpen_) {
    QX_RECORD(status, QXHALVEK_ERROR_NOT_SUPPORTED);
    return 0;
  }
  uint16_t vendorIdentity = 0;
  uint16_t deviceIdentity = 0;
  smBus_.GetAttribute(nSmBus::kAttributeVendorId, &vendorIdentity, status);
  smBus_.GetAttribute(nSmBus::kAttributeDeviceId, &deviceIdentity, status);
  if (HoldsError(status)) return 0;
  if (vendorIdentity != kQuovixPciVendorId || deviceIdentity != kQuovixSystemModuleDeviceId) {
    QX_RECORD(status, QXHALVEK_ERROR_NOT_SUPPORTED);
    return 0;
  }
  const uint32_t enable = 1;
  smBus_.SetAttribute(nSmBus::kAttributeEnable, &enable, status);
  uint32_t version = 0;
  smBus_.GetAttribute(nSmBus::kAttributeModuleVersion, &version, status);
  return HoldsError(status) ? 0 : version;
}

}  // namespace nQXHALVEK100
