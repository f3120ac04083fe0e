#include "source/cPxieCypressChassisDevice.h"

#include <new>
#include <vector>

#include "cfgapi/CfgApiInterface.h"
#include "cfgapi/cCfgApiWrapper.h"
#include "pxidrivertools/hardwaredb/cPxieChassisDriverDescIni.h"
#include "pxidrivertools/hardwaredb/cTorvelDeviceDbManager.h"
#include "pxiewrapper/cPxieSysModWrapper.h"
#include "source/ConfiguredComponents.h"

namespace nQXHALVEK100 {
namespace {
using nQxPxiDriverTools_1_0::cIniFile;
using nQxPxiDriverTools_1_0::cPxieChassisDriverDescIni;

constexpr char kThisSourceFile[] = "source\\cPxieCypressChassisDevice";

constexpr int32_t kUnusableDescription = -25000;
constexpr int32_t kNotSupported = -25001;
constexpr int32_t kNotThisType = -25002;
constexpr int32_t kInvalidIndex = -25004;
constexpr int32_t kFanNotPresent = -25018;
constexpr int32_t kOutOfMemory = -52000;

// The two management devices on the system module's bus.
constexpr uint8_t kPrimary = 0x58;
constexpr uint8_t kSecondary = 0x5C;

// Registers of the primary device.
constexpr uint8_t kRegisterTachometerBase = 0x25;
constexpr uint8_t kRegisterPrimaryTemperatureBase = 0x2C;
constexpr uint8_t kRegisterRailPresence = 0x40;
constexpr uint8_t kRegisterFanPresence = 0x43;
constexpr uint8_t kRegisterFanStatus = 0x45;
constexpr uint8_t kRegisterPrimarySensorPresence = 0x54;
constexpr uint8_t kRegisterFanSpeedReadable = 0x60;
// Registers of the secondary device.
constexpr uint8_t kRegisterSecondaryTemperatureBase = 0x20;
constexpr uint8_t kRegisterSecondarySensorPresence = 0x40;
constexpr uint8_t kRegisterUpperThresholdBase = 0x44;
constexpr uint8_t kRegisterLowerThresholdBase = 0x48;

constexpr uint32_t kIdentificationBufferSize = 255;
constexpr uint32_t kTachometerFactor = 5400000;  // rpm = factor / count
constexpr uint32_t kRailCount = 4;
constexpr uint32_t kDeviceTypePxieChassis = 2;

// Rails by index: 0 +12 V, 1 -12 V, 2 +5 V, 3 +3.3 V.
struct tRail {
  uint8_t reg;
  uint8_t presenceBit;
  double divisor;
  double nominal;
};
constexpr tRail kRails[kRailCount] = {
    {0x22, 0x04, 192.0, 12.0},
    {0x23, 0x08, 205.0, -12.0},
    {0x21, 0x02, 192.0, 5.0},
    {0x20, 0x01, 192.0, 3.3},
};

uint32_t CountBits(uint8_t mask) {
  uint32_t count = 0;
  for (; mask != 0; mask = static_cast<uint8_t>(mask & (mask - 1))) ++count;
  return count;
}

// Low byte signed whole degrees, high byte a signed fraction in 1/256.
double TemperatureFromWord(uint16_t word) {
  const int8_t whole = static_cast<int8_t>(word & 0xFF);
  const int8_t fraction = static_cast<int8_t>(word >> 8);
  return whole + fraction / 256.0;
}

// Low byte an unsigned count, high byte a signed fraction in 1/256.
double RailCountFromWord(uint16_t word) {
  const uint8_t whole = static_cast<uint8_t>(word & 0xFF);
  const int8_t fraction = static_cast<int8_t>(word >> 8);
  return whole + fraction / 256.0;
}

// The larger of nominal x 0.95 and nominal x 1.05 is the upper limit.
double RailLimit(double nominal, bool upper) {
  const double a = nominal * 0.95;
  const double b = nominal * 1.05;
  return upper == (a > b) ? a : b;
}

std::string NumberedName(const char* prefix, uint32_t index) {
  return prefix + std::to_string(static_cast<uint32_t>(index + 1));
}

}  // namespace

cPxieCypressChassisDevice::cPxieCypressChassisDevice(uint64_t component, uint32_t openOptions,
                                                     const cPxieChassisDriverDescIni* description,
                                                     cPxieSysModWrapper* systemModule)
    : iDevice(component, openOptions), description_(description), systemModule_(systemModule) {}

cPxieCypressChassisDevice::~cPxieCypressChassisDevice() { DeleteObject(systemModule_); }

// ---------------------------------------------------------------------------
// Device type

iDevice* CreateCypressChassisDevice(const char* resourceName, uint32_t openOptions, tStatus& status) {
  if (HoldsError(status)) return nullptr;
  uint64_t component = 0;
  if (!FindConfiguredComponent(nCfgApi::kKindChassis, resourceName, &component, status)) {
    QX_RECORD(status, kNotThisType);
    return nullptr;
  }
  cIniFile* found = FindChassisDriverDescription(component, status);
  if (HoldsError(status)) return nullptr;
  const cPxieChassisDriverDescIni* description = AsChassisDriverDescription(found);
  if (description == nullptr) {
    QX_RECORD(status, kUnusableDescription);
    return nullptr;
  }
  uint32_t cmcType = nQxPxiDriverTools_1_0::kCmcTypeNone;
  description->GetCMCType(&cmcType, status);
  if (HoldsError(status)) return nullptr;
  if (cmcType != nQxPxiDriverTools_1_0::kCmcTypeCypress) {
    QX_RECORD(status, kNotThisType);  // the Stellaris type may claim it
    return nullptr;
  }
  std::string descriptor;
  try {
    ReadComponentText(component, nCfgApi::kAttributeSystemModule, descriptor, status);
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, kOutOfMemory);
  }
  cPxieSysModWrapper* systemModule = NewObjectWithStatus<cPxieSysModWrapper>(status, descriptor.c_str());
  cPxieCypressChassisDevice* device = nullptr;
  if (!HoldsError(status)) {
    device = NewObjectWithStatusNoArgs<cPxieCypressChassisDevice>(status, component, openOptions, description,
                                                                  systemModule);
  }
  if (device == nullptr) DeleteObject(systemModule);
  return device;
}

void DescribeCypressChassis(const char* categoryName, std::list<std::string>& resourceNames, tStatus& status) {
  DescribeChassis(categoryName, {nQxPxiDriverTools_1_0::kCmcTypeCypress, false, true}, resourceNames, status);
}

// ---------------------------------------------------------------------------
// Attributes

void cPxieCypressChassisDevice::GetSTR(uint32_t attributeId, uint32_t index, std::string& value, tStatus& status) {
  if (HoldsError(status)) return;
  try {
    switch (attributeId) {
      case 0x1000: description_->GetModel(value, status); break;
      case 0x200: ReadIdentification(0x01, value, status); break;
      case 0x201: ReadIdentification(0x02, value, status); break;
      case 0x202: ReadIdentification(0x03, value, status); break;
      case 0x601: value = NumberedName("Volt ", index); break;
      case 0x5005: value = NumberedName("Temp ", index); break;
      case 0x6005: value = NumberedName("Fan ", index); break;
      default: QX_RECORD(status, kNotSupported); break;
    }
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, kOutOfMemory);
  }
}

void cPxieCypressChassisDevice::GetU32(uint32_t attributeId, uint32_t index, uint32_t* value, tStatus& status) {
  if (HoldsError(status)) return;
  switch (attributeId) {
    case 0x1001: *value = kDeviceTypePxieChassis; break;
    case 0x4000: *value = kRailCount; break;
    case 0x600:
      if (index >= kRailCount) {
        QX_RECORD(status, kInvalidIndex);
      } else {
        *value = index;  // rail kinds follow the rail indexes
      }
      break;
    case 0x5000: {
      *value = 0;
      const tSensorCounts counts = ReadSensorCounts(status);
      if (!HoldsError(status)) *value = counts.primary + counts.secondary;
      break;
    }
    case 0x5004: ReadSensorLocation(index, value, status); break;
    case 0x6000: ReadFanCount(value, status); break;
    case 0x6001: ReadFanSpeed(index, value, status); break;
    case 0x6002: ReadFanStatus(index, value, status); break;
    default: QX_RECORD(status, kNotSupported); break;
  }
}

void cPxieCypressChassisDevice::GetD64(uint32_t attributeId, uint32_t index, double* value, tStatus& status) {
  if (HoldsError(status)) return;
  const bool railAttribute = attributeId >= 0x4001 && attributeId <= 0x4004;
  if (railAttribute && index >= kRailCount) {
    QX_RECORD(status, kInvalidIndex);
    return;
  }
  switch (attributeId) {
    case 0x4001: ReadRailVoltage(index, value, status); break;
    case 0x4002: *value = kRails[index].nominal; break;
    case 0x4003: *value = RailLimit(kRails[index].nominal, true); break;
    case 0x4004: *value = RailLimit(kRails[index].nominal, false); break;
    case 0x5001: ReadThreshold(index, true, value, status); break;
    case 0x5002: ReadThreshold(index, false, value, status); break;
    case 0x5003: ReadTemperature(index, value, status); break;
    default: QX_RECORD(status, kNotSupported); break;
  }
}

void cPxieCypressChassisDevice::GetResourceName(std::string& name, tStatus& status) {
  try {
    ReadComponentText(Component(), nCfgApi::kAttributeResourceName, name, status);
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, kOutOfMemory);
  }
}

// ---------------------------------------------------------------------------
// Register readings

cPxieCypressChassisDevice::tSensorCounts cPxieCypressChassisDevice::ReadSensorCounts(tStatus& status) {
  tSensorCounts counts = {0, 0};
  uint8_t primaryMask = 0;
  systemModule_->ReadByte(kPrimary, kRegisterPrimarySensorPresence, &primaryMask, status);
  if (HoldsError(status)) return counts;
  counts.primary = CountBits(primaryMask);
  // A chassis without the secondary device simply has the primary sensors.
  tStatus secondaryStatus = FreshStatus();
  uint8_t secondaryMask = 0;
  systemModule_->ReadByte(kSecondary, kRegisterSecondarySensorPresence, &secondaryMask, secondaryStatus);
  if (secondaryStatus.code == 0) counts.secondary = CountBits(secondaryMask);
  return counts;
}

bool cPxieCypressChassisDevice::FindFanPosition(uint32_t fanIndex, tFanPosition* fan, tStatus& status) {
  uint8_t presence = 0;
  systemModule_->ReadByte(kPrimary, kRegisterFanPresence, &presence, status);
  if (HoldsError(status)) return false;
  uint32_t seen = 0;
  for (uint8_t position = 0; position < 8; ++position) {
    const uint8_t mask = static_cast<uint8_t>(1u << position);
    if ((presence & mask) == 0) continue;
    if (seen++ == fanIndex) {
      *fan = {mask, position};
      return true;
    }
  }
  QX_RECORD(status, kInvalidIndex);
  return false;
}

void cPxieCypressChassisDevice::ReadIdentification(uint8_t command, std::string& value, tStatus& status) {
  std::vector<uint8_t> buffer(kIdentificationBufferSize, 0);
  uint32_t length = kIdentificationBufferSize;
  systemModule_->ReadBlock(kPrimary, command, &length, buffer.data(), status);
  if (HoldsError(status)) return;
  // Never trust a length beyond the buffer the bytes were read into.
  if (length > kIdentificationBufferSize) length = kIdentificationBufferSize;
  value.assign(reinterpret_cast<const char*>(buffer.data()), length);
}

void cPxieCypressChassisDevice::ReadRailVoltage(uint32_t rail, double* value, tStatus& status) {
  const tRail& entry = kRails[rail];
  uint8_t presence = 0;
  systemModule_->ReadByte(kPrimary, kRegisterRailPresence, &presence, status);
  if (HoldsError(status)) return;
  if ((presence & entry.presenceBit) == 0) {
    QX_RECORD(status, kNotSupported);
    return;
  }
  uint16_t word = 0;
  systemModule_->ReadWord(kPrimary, entry.reg, &word, status);
  if (HoldsError(status)) return;
  *value = RailCountFromWord(word) / entry.divisor * entry.nominal;
}

void cPxieCypressChassisDevice::ReadTemperature(uint32_t sensor, double* value, tStatus& status) {
  const tSensorCounts counts = ReadSensorCounts(status);
  if (HoldsError(status)) return;
  if (sensor >= counts.primary + counts.secondary) {
    QX_RECORD(status, kInvalidIndex);
    return;
  }
  uint16_t word = 0;
  if (sensor < counts.primary) {
    systemModule_->ReadWord(kPrimary, static_cast<uint8_t>(kRegisterPrimaryTemperatureBase + sensor), &word, status);
  } else {
    const uint32_t secondary = sensor - counts.primary;
    systemModule_->ReadWord(kSecondary, static_cast<uint8_t>(kRegisterSecondaryTemperatureBase + secondary), &word,
                            status);
  }
  *value = TemperatureFromWord(word);  // a failed read leaves the word 0
}

void cPxieCypressChassisDevice::ReadThreshold(uint32_t sensor, bool upper, double* value, tStatus& status) {
  const tSensorCounts counts = ReadSensorCounts(status);
  if (HoldsError(status)) return;
  if (sensor < counts.primary) {
    // Every primary sensor shares the description's two thresholds.
    int32_t minimum = 0;
    int32_t maximum = 0;
    description_->GetInt("Halvek", "TempMin", &minimum, status);
    description_->GetInt("Halvek", "TempMax", &maximum, status);
    if (HoldsError(status)) return;
    const int32_t chosen = upper ? maximum : minimum;
    *value = TemperatureFromWord(static_cast<uint16_t>(static_cast<uint32_t>(chosen) & 0xFFFF));
    return;
  }
  const uint32_t secondary = sensor - counts.primary;
  if (secondary >= counts.secondary) {
    QX_RECORD(status, kInvalidIndex);
    return;
  }
  uint8_t lower = 0;
  uint8_t higher = 0;
  systemModule_->ReadByte(kSecondary, static_cast<uint8_t>(kRegisterLowerThresholdBase + secondary), &lower, status);
  systemModule_->ReadByte(kSecondary, static_cast<uint8_t>(kRegisterUpperThresholdBase + secondary), &higher, status);
  // Signed whole degrees; a failed read gives 0.
  *value = static_cast<int8_t>(upper ? higher : lower);
}

void cPxieCypressChassisDevice::ReadSensorLocation(uint32_t sensor, uint32_t* value, tStatus& status) {
  const tSensorCounts counts = ReadSensorCounts(status);
  if (HoldsError(status)) return;
  if (sensor >= counts.primary + counts.secondary) {
    QX_RECORD(status, kInvalidIndex);
    return;
  }
  *value = sensor < counts.primary ? 0 : 1;
}

void cPxieCypressChassisDevice::ReadFanCount(uint32_t* value, tStatus& status) {
  uint8_t presence = 0;
  systemModule_->ReadByte(kPrimary, kRegisterFanPresence, &presence, status);
  if (!HoldsError(status)) *value = CountBits(presence);
}

void cPxieCypressChassisDevice::ReadFanSpeed(uint32_t fanIndex, uint32_t* value, tStatus& status) {
  tFanPosition fan = {0, 0};
  if (!FindFanPosition(fanIndex, &fan, status)) return;
  uint8_t readable = 0;
  systemModule_->ReadByte(kPrimary, kRegisterFanSpeedReadable, &readable, status);
  if (HoldsError(status)) return;
  if ((readable & fan.mask) == 0) {
    QX_RECORD(status, kFanNotPresent);
    return;
  }
  uint16_t count = 0;
  systemModule_->ReadWord(kPrimary, static_cast<uint8_t>(kRegisterTachometerBase + fan.position), &count, status);
  if (HoldsError(status)) return;
  *value = count == 0 ? 0 : kTachometerFactor / count;  // a stopped fan gives no pulses
}

void cPxieCypressChassisDevice::ReadFanStatus(uint32_t fanIndex, uint32_t* value, tStatus& status) {
  tFanPosition fan = {0, 0};
  if (!FindFanPosition(fanIndex, &fan, status)) return;
  uint16_t bits = 0;
  systemModule_->ReadWord(kPrimary, kRegisterFanStatus, &bits, status);
  if (HoldsError(status)) return;
  *value = (bits & 0xFF & fan.mask) == 0 ? 1 : 0;  // a set bit reports the fan failed
}

}  // namespace nQXHALVEK100
