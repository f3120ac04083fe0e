#include "source/cPxieCypressChassisDevice.h"

#include <iterator>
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

// A temperature word: the low byte holds signed whole degrees, the high byte a
// signed fraction in 1/256 degree.
double TemperatureFromWord(uint16_t word) {
  const int8_t whole = static_cast<int8_t>(word & 0xFF);
  const int8_t fraction = static_cast<int8_t>(word >> 8);
  return whole + fraction / 256.0;
}

// A rail word: the low byte holds an unsigned count, the high byte a signed
// fraction of a count in 1/256.
double RailCountFromWord(uint16_t word) {
  const uint8_t whole = static_cast<uint8_t>(word & 0xFF);
  const int8_t fraction = static_cast<int8_t>(word >> 8);
  return whole + fraction / 256.0;
}

// The limits lie 5% either side of the nominal voltage. The larger of the two
// products is the upper limit, so for the negative rail it is nominal x 0.95.
double RailLimit(double nominal, bool upper) {
  const double a = nominal * 0.95;
  const double b = nominal * 1.05;
  return upper == (a > b) ? a : b;
}

constexpr char kRailNamePrefix[] = "Volt ";
constexpr char kSensorNamePrefix[] = "Temp ";
constexpr char kFanNamePrefix[] = "Fan ";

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
    QX_RECORD(status, QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
    return nullptr;
  }
  cIniFile* found = FindChassisDriverDescription(component, status);
  if (HoldsError(status)) return nullptr;
  const cPxieChassisDriverDescIni* description = AsChassisDriverDescription(found);
  if (description == nullptr) {
    QX_RECORD(status, QXHALVEK_ERROR_UNUSABLE_HARDWARE_DATA);
    return nullptr;
  }
  uint32_t cmcType = nQxPxiDriverTools_1_0::kCmcTypeNone;
  description->GetCMCType(&cmcType, status);
  if (HoldsError(status)) return nullptr;
  if (cmcType != nQxPxiDriverTools_1_0::kCmcTypeCypress) {
    QX_RECORD(status, QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);  // the Stellaris type may claim it
    return nullptr;
  }
  std::string descriptor;
  try {
    ReadComponentText(component, nCfgApi::kAttributeSystemModule, descriptor, status);
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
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

// The sensor and fan readings bound their index themselves, by the presence
// masks they read together with the value.
using cCypress = cPxieCypressChassisDevice;
const tAttribute cCypress::kAttributeRows[] = {
    STR<&cCypress::ReadModel>(QXHALVEK_ATTR_MODEL),
    STR<&cCypress::ReadIdentification<0x01>>(QXHALVEK_ATTR_CMC_ID_STRING_1),
    STR<&cCypress::ReadIdentification<0x02>>(QXHALVEK_ATTR_CMC_ID_STRING_2),
    STR<&cCypress::ReadIdentification<0x03>>(QXHALVEK_ATTR_CMC_ID_STRING_3),
    STR<&cCypress::ReadNumberedName<kRailNamePrefix>>(QXHALVEK_ATTR_RAIL_NAME),
    STR<&cCypress::ReadNumberedName<kSensorNamePrefix>>(QXHALVEK_ATTR_SENSOR_NAME),
    STR<&cCypress::ReadNumberedName<kFanNamePrefix>>(QXHALVEK_ATTR_FAN_NAME),
    U32<&cCypress::ReadConstant<QXHALVEK_DEVICE_TYPE_PXIE_CHASSIS>>(QXHALVEK_ATTR_DEVICE_TYPE),
    U32<&cCypress::ReadConstant<kRailCount>>(QXHALVEK_ATTR_RAIL_COUNT),
    U32<&cCypress::ReadIndex>(QXHALVEK_ATTR_RAIL_KIND, tGroup::kRails),  // rail kinds follow the rail indexes
    U32<&cCypress::ReadSensorCount>(QXHALVEK_ATTR_SENSOR_COUNT, tGroup::kNone, tOutput::kAsRead),
    U32<&cCypress::ReadSensorLocation>(QXHALVEK_ATTR_SENSOR_LOCATION),
    U32<&cCypress::ReadFanCount>(QXHALVEK_ATTR_FAN_COUNT),
    U32<&cCypress::ReadFanSpeed>(QXHALVEK_ATTR_FAN_SPEED),
    U32<&cCypress::ReadFanStatus>(QXHALVEK_ATTR_FAN_STATUS),
    D64<&cCypress::ReadRailVoltage>(QXHALVEK_ATTR_RAIL_VOLTAGE, tGroup::kRails),
    D64<&cCypress::ReadRailNominal>(QXHALVEK_ATTR_RAIL_NOMINAL, tGroup::kRails),
    D64<&cCypress::ReadRailLimit<true>>(QXHALVEK_ATTR_RAIL_UPPER_LIMIT, tGroup::kRails),
    D64<&cCypress::ReadRailLimit<false>>(QXHALVEK_ATTR_RAIL_LOWER_LIMIT, tGroup::kRails),
    D64<&cCypress::ReadThreshold<true>>(QXHALVEK_ATTR_SENSOR_UPPER_THRESHOLD, tGroup::kNone, tOutput::kAsRead),
    D64<&cCypress::ReadThreshold<false>>(QXHALVEK_ATTR_SENSOR_LOWER_THRESHOLD, tGroup::kNone, tOutput::kAsRead),
    D64<&cCypress::ReadTemperature>(QXHALVEK_ATTR_SENSOR_TEMPERATURE, tGroup::kNone, tOutput::kAsRead),
};
const tAttributeTable cCypress::kAttributeTable = {
    kAttributeRows, std::size(kAttributeRows), Served({tValueType::kSTR, tValueType::kU32, tValueType::kD64}), 0};

const tAttributeTable* cCypress::Attributes() const { return &kAttributeTable; }

uint32_t cCypress::GroupCount(tGroup group, tStatus&) { return group == tGroup::kRails ? kRailCount : 0; }

void cPxieCypressChassisDevice::GetResourceName(std::string& name, tStatus& status) {
  try {
    ReadComponentText(Component(), nCfgApi::kAttributeResourceName, name, status);
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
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
  QX_RECORD(status, QXHALVEK_ERROR_INVALID_ARGUMENT);
  return false;
}

void cPxieCypressChassisDevice::ReadModel(std::string& value, tStatus& status) {
  description_->GetModel(value, status);
}

template <uint8_t kCommand>
void cPxieCypressChassisDevice::ReadIdentification(std::string& value, tStatus& status) {
  std::vector<uint8_t> buffer(kIdentificationBufferSize, 0);
  uint32_t length = kIdentificationBufferSize;
  systemModule_->ReadBlock(kPrimary, kCommand, &length, buffer.data(), status);
  if (HoldsError(status)) return;
  // Never trust a length beyond the buffer the bytes were read into.
  if (length > kIdentificationBufferSize) length = kIdentificationBufferSize;
  value.assign(reinterpret_cast<const char*>(buffer.data()), length);
}

void cPxieCypressChassisDevice::ReadRailNominal(uint32_t rail, double* value, tStatus&) {
  *value = kRails[rail].nominal;
}

template <bool kUpper>
void cPxieCypressChassisDevice::ReadRailLimit(uint32_t rail, double* value, tStatus&) {
  *value = RailLimit(kRails[rail].nominal, kUpper);
}

void cPxieCypressChassisDevice::ReadRailVoltage(uint32_t rail, double* value, tStatus& status) {
  const tRail& entry = kRails[rail];
  uint8_t presence = 0;
  systemModule_->ReadByte(kPrimary, kRegisterRailPresence, &presence, status);
  if (HoldsError(status)) return;
  if ((presence & entry.presenceBit) == 0) {
    QX_RECORD(status, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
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
    QX_RECORD(status, QXHALVEK_ERROR_INVALID_ARGUMENT);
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

template <bool kUpper>
void cPxieCypressChassisDevice::ReadThreshold(uint32_t sensor, double* value, tStatus& status) {
  const tSensorCounts counts = ReadSensorCounts(status);
  if (HoldsError(status)) return;
  if (sensor < counts.primary) {
    // Every primary sensor shares the description's two thresholds.
    int32_t minimum = 0;
    int32_t maximum = 0;
    description_->GetInt("Halvek", "TempMin", &minimum, status);
    description_->GetInt("Halvek", "TempMax", &maximum, status);
    if (HoldsError(status)) return;
    const int32_t chosen = kUpper ? maximum : minimum;
    *value = TemperatureFromWord(static_cast<uint16_t>(static_cast<uint32_t>(chosen) & 0xFFFF));
    return;
  }
  const uint32_t secondary = sensor - counts.primary;
  if (secondary >= counts.secondary) {
    QX_RECORD(status, QXHALVEK_ERROR_INVALID_ARGUMENT);
    return;
  }
  uint8_t lower = 0;
  uint8_t higher = 0;
  systemModule_->ReadByte(kSecondary, static_cast<uint8_t>(kRegisterLowerThresholdBase + secondary), &lower, status);
  systemModule_->ReadByte(kSecondary, static_cast<uint8_t>(kRegisterUpperThresholdBase + secondary), &higher, status);
  // Signed whole degrees; a failed read gives 0.
  *value = static_cast<int8_t>(kUpper ? higher : lower);
}

// The count is set to 0 first, so that a failed read leaves 0 (the row
// writes its output as read).
void cPxieCypressChassisDevice::ReadSensorCount(uint32_t* value, tStatus& status) {
  *value = 0;
  const tSensorCounts counts = ReadSensorCounts(status);
  if (!HoldsError(status)) *value = counts.primary + counts.secondary;
}

// The primary device's sensors are QXHALVEK_SENSOR_INTAKE, the secondary's
// QXHALVEK_SENSOR_EXHAUST.
void cPxieCypressChassisDevice::ReadSensorLocation(uint32_t sensor, uint32_t* value, tStatus& status) {
  const tSensorCounts counts = ReadSensorCounts(status);
  if (HoldsError(status)) return;
  if (sensor >= counts.primary + counts.secondary) {
    QX_RECORD(status, QXHALVEK_ERROR_INVALID_ARGUMENT);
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
    QX_RECORD(status, QXHALVEK_ERROR_FAN_NOT_PRESENT);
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
