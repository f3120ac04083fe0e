#include "source/windows/cWmiControllerDevice.h"

#include "source/windows/cWmiSession.h"

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "source\\windows\\cWmiControllerDevice";

constexpr int32_t kNotSupported = -25001;
constexpr int32_t kInvalidArgument = -25004;

constexpr uint32_t kAttributeComputerName = 0x0100;
constexpr uint32_t kAttributeOsName = 0x0101;
constexpr uint32_t kAttributeProcessorVoltage = 0x0700;
constexpr uint32_t kAttributeProcessorCount = 0x2000;
constexpr uint32_t kAttributeProcessorLoad = 0x2004;
constexpr uint32_t kAttributeTotalLoad = 0x2005;
constexpr uint32_t kAttributeProcessorClock = 0x2007;
constexpr uint32_t kAttributeProcessorName = 0x2008;
constexpr uint32_t kAttributeProcessorManufacturer = 0x2009;
constexpr uint32_t kAttributeTemperature = 0x200A;
constexpr uint32_t kAttributeTotalVisibleMemory = 0x3000;
constexpr uint32_t kAttributeFreePhysicalMemory = 0x3001;
constexpr uint32_t kAttributeTotalVirtualMemory = 0x3002;
constexpr uint32_t kAttributeFreeVirtualMemory = 0x3003;
}  // namespace

cWmiControllerDevice::cWmiControllerDevice(uint64_t component, uint32_t openOptions,
                                           const nQxPxiDriverTools_1_0::iPxiEmbeddedControllerIni* description,
                                           cPxiSmBusWrapper* smbus, tStatus& status)
    : cControllerDevice(component, openOptions, description, smbus), wmi_(nullptr) {
  wmi_ = NewObjectWithStatus<cWmiSession>(status);
}

cWmiControllerDevice::cWmiControllerDevice(uint64_t component, uint32_t openOptions,
                                           const nQxPxiDriverTools_1_0::iPxiEmbeddedControllerIni* description,
                                           cPxiSmBusWrapper* smbus, nQXKAVO000::iWmiDataProvider* provider,
                                           tStatus& status)
    : cControllerDevice(component, openOptions, description, smbus), wmi_(nullptr) {
  wmi_ = NewObjectWithStatus<cWmiSession>(status, provider);
  if (wmi_ == nullptr) delete provider;
}

cWmiControllerDevice::~cWmiControllerDevice() { DeleteObject(wmi_); }

bool cWmiControllerDevice::CheckProcessorIndex(uint32_t index, tStatus& status) {
  uint32_t count = 0;
  wmi_->GetProcessorCount(&count, status);
  if (HoldsError(status)) return false;
  if (index >= count) {
    QX_RECORD(status, kInvalidArgument);
    return false;
  }
  return true;
}

void cWmiControllerDevice::GetSTR(uint32_t attributeId, uint32_t index, std::string& value, tStatus& status) {
  if (HoldsError(status)) return;
  switch (attributeId) {
    case kAttributeComputerName:
      wmi_->GetCSName(value, status);
      break;
    case kAttributeOsName:
      wmi_->GetCaption(value, status);
      break;
    case kAttributeProcessorName:
      if (CheckProcessorIndex(index, status)) wmi_->GetProcessorName(index, value, status);
      break;
    case kAttributeProcessorManufacturer:
      if (CheckProcessorIndex(index, status)) wmi_->GetProcessorManufacturer(index, value, status);
      break;
    default:
      cControllerDevice::GetSTR(attributeId, index, value, status);
  }
}

void cWmiControllerDevice::GetU64(uint32_t attributeId, uint32_t index, uint64_t* value, tStatus& status) {
  if (HoldsError(status)) return;
  switch (attributeId) {
    case kAttributeProcessorClock:
      if (CheckProcessorIndex(index, status)) wmi_->GetProcessorClock(index, value, status);
      break;
    case kAttributeTotalVisibleMemory:
      wmi_->GetTotalVisibleMemory(value, status);
      break;
    case kAttributeFreePhysicalMemory:
      wmi_->GetFreePhysicalMemory(value, status);
      break;
    case kAttributeTotalVirtualMemory:
      wmi_->GetTotalVirtualMemory(value, status);
      break;
    case kAttributeFreeVirtualMemory:
      wmi_->GetFreeVirtualMemory(value, status);
      break;
    default:
      QX_RECORD(status, kNotSupported);
  }
}

void cWmiControllerDevice::GetU32(uint32_t attributeId, uint32_t index, uint32_t* value, tStatus& status) {
  if (HoldsError(status)) return;
  if (attributeId == kAttributeProcessorCount) {
    wmi_->GetProcessorCount(value, status);
  } else {
    cControllerDevice::GetU32(attributeId, index, value, status);
  }
}

void cWmiControllerDevice::GetD64(uint32_t attributeId, uint32_t index, double* value, tStatus& status) {
  if (HoldsError(status)) return;
  switch (attributeId) {
    case kAttributeProcessorVoltage:
      if (CheckProcessorIndex(index, status)) wmi_->GetProcessorVoltage(index, value, status);
      break;
    case kAttributeProcessorLoad:
      if (CheckProcessorIndex(index, status)) wmi_->GetProcessorLoad(index, value, status);
      break;
    case kAttributeTotalLoad:
      wmi_->GetTotalLoad(value, status);
      break;
    case kAttributeTemperature:
      if (CheckProcessorIndex(index, status)) cControllerDevice::GetD64(kAttributeTemperature, 0, value, status);
      break;
    default:
      cControllerDevice::GetD64(attributeId, index, value, status);
  }
}

}  // namespace nQXHALVEK100
