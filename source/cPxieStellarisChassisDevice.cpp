#include "source/cPxieStellarisChassisDevice.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "cfgapi/CfgApiInterface.h"
#include "cfgapi/cCfgApiWrapper.h"
#include "pxidrivertools/StringUtil.h"
#include "pxidrivertools/hardwaredb/cPxieChassisDriverDescIni.h"
#include "pxidrivertools/hardwaredb/cTorvelDeviceDbManager.h"
#include "pxiewrapper/cPxieSysModWrapper.h"
#include "qxcmcapiwrapper/CmcApiInterface.h"
#include "qxcmcapiwrapper/cCmcApiWrapper.h"
#include "source/ConfiguredComponents.h"

namespace nQXHALVEK100 {
namespace {
using nQxPxiDriverTools_1_0::cIniFile;
using nQxPxiDriverTools_1_0::cPxieChassisDriverDescIni;

constexpr char kThisSourceFile[] = "source\\cPxieStellarisChassisDevice";
constexpr char kNetworkSuffix[] = "/CHASSISETH";

constexpr uint32_t kMonitoringEnabled = 0x40;          // bit of [Halvek] MonitoringOptions
constexpr uint32_t kMinimumModuleVersion = 0x12060100;  // oldest system module firmware monitored

// Attribute numbers of the chassis management controller library.
namespace nCmc {
constexpr uint32_t kSensorCount = 0x20000000;
constexpr uint32_t kRailCount = 0x20400100;
constexpr uint32_t kFanCount = 0x20000200;
constexpr uint32_t kTemperature = 0x40100002;
constexpr uint32_t kUpperThreshold = 0x40100005;
constexpr uint32_t kLowerThreshold = 0x40100006;
constexpr uint32_t kSensorName = 0x10100001;
constexpr uint32_t kRailVoltage = 0x40500102;
constexpr uint32_t kRailUpperLimit = 0x40500105;
constexpr uint32_t kRailLowerLimit = 0x40500106;
constexpr uint32_t kRailNominal = 0x40500109;
constexpr uint32_t kRailName = 0x10500101;
constexpr uint32_t kFanName = 0x10100201;
constexpr uint32_t kFanSpeed = 0x20100202;
constexpr uint32_t kFanSetting = 0x20000211;
constexpr uint32_t kFanSetpoint = 0x20100204;
constexpr uint32_t kFanSetpointUpper = 0x20100205;
constexpr uint32_t kFanSetpointLower = 0x20100206;
constexpr uint32_t kFanStatus = 0x20100217;
constexpr uint32_t kFanStatusEntry = 0x2010020D;
constexpr uint32_t kStatusEntryValue = 0x2010020C;
constexpr uint32_t kModel = 0x10400502;
constexpr uint32_t kIdentification2 = 0x10400507;
constexpr uint32_t kIdentification3 = 0x10400700;
constexpr uint32_t kControllerDescription = 0x10800920;
}  // namespace nCmc

bool EndsWithNetworkSuffix(const std::string& name) {
  const size_t suffixLength = sizeof kNetworkSuffix - 1;
  return name.size() > suffixLength && name.compare(name.size() - suffixLength, suffixLength, kNetworkSuffix) == 0;
}


// Monitoring must be enabled by the description (the kMonitoringEnabled bit
// of [Halvek] MonitoringOptions) unless the caller skips the test with
// QXHALVEK_OPEN_SKIP_MONITORING_OPTION; otherwise the open records
// QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED. A missing or unreadable key keeps
// the reader's own code.
void CheckMonitoringEnabled(const cPxieChassisDriverDescIni& description, uint32_t openOptions, tStatus& status) {
  if (HoldsError(status) || (openOptions & QXHALVEK_OPEN_SKIP_MONITORING_OPTION) != 0) return;
  uint32_t monitoringOptions = 0;
  description.GetHex("Halvek", "MonitoringOptions", &monitoringOptions, status);
  if (HoldsError(status)) return;
  if ((monitoringOptions & kMonitoringEnabled) == 0) QX_RECORD(status, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
}

// A built-in system module older than the minimum firmware cannot be
// monitored (QXHALVEK_ERROR_FIRMWARE_TOO_OLD). The version is read on a record
// of its own: a module whose version cannot be read, such as one served by a
// plug-in or made by another maker, is not refused.
void CheckModuleFirmware(const std::string& descriptor, tStatus& status) {
  if (HoldsError(status)) return;
  tStatus probe = FreshStatus();
  cPxieSysModWrapper* module = NewObjectWithStatus<cPxieSysModWrapper>(probe, descriptor.c_str());
  const uint32_t version = module != nullptr ? module->GetVersion(probe) : 0;
  DeleteObject(module);
  if (!HoldsError(probe) && version < kMinimumModuleVersion) QX_RECORD(status, QXHALVEK_ERROR_FIRMWARE_TOO_OLD);
}

// Opens the controller session on the address and builds the device on it.
iDevice* MakeDevice(uint64_t component, uint32_t openOptions, const std::string& address, tStatus& status) {
  if (HoldsError(status)) return nullptr;
  cCmcApiWrapper* controller = NewObjectWithStatus<cCmcApiWrapper>(status, address.c_str());
  iDevice* device = nullptr;
  if (!HoldsError(status)) {
    try {
      device = NewObjectWithStatusNoArgs<cPxieStellarisChassisDevice>(status, component, openOptions, controller,
                                                                      address);
    } catch (const std::bad_alloc&) {
      QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    }
  }
  if (device == nullptr) DeleteObject(controller);
  return device;
}

// The steps of the local create function for a configured chassis, from the
// description lookup to the controller's address, which is the chassis's
// system module descriptor.
bool PrepareConfiguredChassis(uint64_t component, uint32_t openOptions, std::string& address, tStatus& status) {
  cIniFile* found = FindChassisDriverDescription(component, status);
  if (HoldsError(status)) return false;
  const cPxieChassisDriverDescIni* description = AsChassisDriverDescription(found);
  if (description == nullptr) {
    QX_RECORD(status, QXHALVEK_ERROR_UNUSABLE_HARDWARE_DATA);
    return false;
  }
  CheckMonitoringEnabled(*description, openOptions, status);
  uint32_t cmcType = nQxPxiDriverTools_1_0::kCmcTypeNone;
  description->GetCMCType(&cmcType, status);
  if (HoldsError(status)) return false;
  if (cmcType != nQxPxiDriverTools_1_0::kCmcTypeStellaris) {
    QX_RECORD(status, QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
    return false;
  }
  ReadComponentText(component, nCfgApi::kAttributeSystemModule, address, status);
  CheckModuleFirmware(address, status);
  return !HoldsError(status);
}
}  // namespace

cPxieStellarisChassisDevice::cPxieStellarisChassisDevice(uint64_t component, uint32_t openOptions,
                                                         cCmcApiWrapper* controller, std::string address)
    : iDevice(component, openOptions), controller_(controller), address_(std::move(address)) {}

cPxieStellarisChassisDevice::~cPxieStellarisChassisDevice() { DeleteObject(controller_); }

// ---------------------------------------------------------------------------
// Device types

iDevice* CreateStellarisChassisDevice(const char* resourceName, uint32_t openOptions, tStatus& status) {
  if (HoldsError(status)) return nullptr;
  try {
    uint64_t component = 0;
    const bool configured = FindConfiguredComponent(nCfgApi::kKindChassis, resourceName, &component, status);
    if (HoldsError(status)) return nullptr;
    std::string address;
    if (configured) {
      if (!PrepareConfiguredChassis(component, openOptions, address, status)) return nullptr;
      return MakeDevice(component, openOptions, address, status);
    }
    // Without the network option every name left unclaimed so far is refused
    // here. The code is an error other than QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE,
    // so it ends the probe.
    if ((openOptions & QXHALVEK_OPEN_ALLOW_NETWORK) == 0) {
      QX_RECORD(status, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
      return nullptr;
    }
    const std::string name(resourceName);
    if (!EndsWithNetworkSuffix(name)) {
      QX_RECORD(status, QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
      return nullptr;
    }
    address = name.substr(0, name.size() - (sizeof kNetworkSuffix - 1));
    return MakeDevice(0, openOptions, address, status);
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
  return nullptr;
}

iDevice* CreateNetworkStellarisChassisDevice(const char* resourceName, uint32_t openOptions, tStatus& status) {
  if (HoldsError(status)) return nullptr;
  if ((openOptions & QXHALVEK_OPEN_ALLOW_NETWORK) == 0) {
    QX_RECORD(status, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
    return nullptr;
  }
  if (resourceName[0] == '\0' || std::strchr(resourceName, '/') != nullptr) {
    QX_RECORD(status, QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
    return nullptr;
  }
  try {
    return MakeDevice(0, openOptions, std::string(resourceName), status);
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
  return nullptr;
}

void DescribeStellarisChassis(const char* categoryName, std::list<std::string>& resourceNames, tStatus& status) {
  DescribeChassis(categoryName, {nQxPxiDriverTools_1_0::kCmcTypeStellaris, true, false}, resourceNames, status);
}

// ---------------------------------------------------------------------------
// Attributes

using cStellaris = cPxieStellarisChassisDevice;
const tAttribute cStellaris::kAttributeRows[] = {
    STR<&cStellaris::ReadModel>(QXHALVEK_ATTR_MODEL),
    STR<&cStellaris::ReadControllerText<nCmc::kModel>>(QXHALVEK_ATTR_CMC_ID_STRING_1),
    STR<&cStellaris::ReadControllerText<nCmc::kIdentification2>>(QXHALVEK_ATTR_CMC_ID_STRING_2),
    STR<&cStellaris::ReadControllerText<nCmc::kIdentification3>>(QXHALVEK_ATTR_CMC_ID_STRING_3),
    STR<&cStellaris::ReadControllerText<nCmc::kRailName>>(QXHALVEK_ATTR_RAIL_NAME),
    STR<&cStellaris::ReadControllerText<nCmc::kSensorName>>(QXHALVEK_ATTR_SENSOR_NAME),
    STR<&cStellaris::ReadControllerText<nCmc::kFanName>>(QXHALVEK_ATTR_FAN_NAME),
    U32<&cStellaris::ReadConstant<QXHALVEK_DEVICE_TYPE_PXIE_CHASSIS>>(QXHALVEK_ATTR_DEVICE_TYPE),
    U32<&cStellaris::ReadCount<tGroup::kRails>>(QXHALVEK_ATTR_RAIL_COUNT),
    U32<&cStellaris::ReadCount<tGroup::kSensors>>(QXHALVEK_ATTR_SENSOR_COUNT),
    U32<&cStellaris::ReadCount<tGroup::kFans>>(QXHALVEK_ATTR_FAN_COUNT),
    U32<&cStellaris::ReadRailKind>(QXHALVEK_ATTR_RAIL_KIND, tGroup::kRails),
    U32<&cStellaris::ReadSensorLocation>(QXHALVEK_ATTR_SENSOR_LOCATION, tGroup::kSensors, tOutput::kAsRead),
    U32<&cStellaris::ReadControllerU32<nCmc::kFanSpeed>>(QXHALVEK_ATTR_FAN_SPEED, tGroup::kFans),
    U32<&cStellaris::ReadFanStatus>(QXHALVEK_ATTR_FAN_STATUS, tGroup::kFans),
    U32<&cStellaris::ReadControllerU32<nCmc::kFanSetting>, &cStellaris::WriteControllerU32<nCmc::kFanSetting>>(
        QXHALVEK_ATTR_FAN_SETTING, tGroup::kFans),
    U32<&cStellaris::ReadFanSetpoint, &cStellaris::WriteFanSetpoint>(QXHALVEK_ATTR_FAN_SETPOINT_PERCENT,
                                                                    tGroup::kFans),
    D64<&cStellaris::ReadControllerD64<nCmc::kRailVoltage>>(QXHALVEK_ATTR_RAIL_VOLTAGE, tGroup::kRails),
    D64<&cStellaris::ReadControllerD64<nCmc::kRailNominal>>(QXHALVEK_ATTR_RAIL_NOMINAL, tGroup::kRails),
    D64<&cStellaris::ReadControllerD64<nCmc::kRailUpperLimit>>(QXHALVEK_ATTR_RAIL_UPPER_LIMIT, tGroup::kRails),
    D64<&cStellaris::ReadControllerD64<nCmc::kRailLowerLimit>>(QXHALVEK_ATTR_RAIL_LOWER_LIMIT, tGroup::kRails),
    D64<&cStellaris::ReadControllerD64<nCmc::kUpperThreshold>>(QXHALVEK_ATTR_SENSOR_UPPER_THRESHOLD,
                                                               tGroup::kSensors),
    D64<&cStellaris::ReadControllerD64<nCmc::kLowerThreshold>>(QXHALVEK_ATTR_SENSOR_LOWER_THRESHOLD,
                                                               tGroup::kSensors),
    D64<&cStellaris::ReadControllerD64<nCmc::kTemperature>>(QXHALVEK_ATTR_SENSOR_TEMPERATURE, tGroup::kSensors),
};
// The only class with attributes to set. A string or double set of any
// identifier is an attribute it does not serve
// (QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED).
const tAttributeTable cStellaris::kAttributeTable = {
    kAttributeRows, std::size(kAttributeRows), Served({tValueType::kSTR, tValueType::kU32, tValueType::kD64}),
    Served({tValueType::kSTR, tValueType::kU32, tValueType::kD64})};

const tAttributeTable* cStellaris::Attributes() const { return &kAttributeTable; }

// A locally configured chassis names its model in the configuration; a
// network chassis names it itself.
void cStellaris::ReadModel(uint32_t index, std::string& value, tStatus& status) {
  if (Component() != 0) {
    ReadComponentText(Component(), nCfgApi::kAttributeModel, value, status);
    return;
  }
  controller_->GetAttributeString(nCmc::kModel, index, value, status);
}

template <tGroup kGroup>
void cStellaris::ReadCount(uint32_t* value, tStatus& status) {
  *value = GroupCount(kGroup, status);
}

template <uint32_t kControllerAttribute>
void cStellaris::ReadControllerText(uint32_t index, std::string& value, tStatus& status) {
  controller_->GetAttributeString(kControllerAttribute, index, value, status);
}

template <uint32_t kControllerAttribute>
void cStellaris::ReadControllerU32(uint32_t index, uint32_t* value, tStatus& status) {
  controller_->GetAttributeU32(kControllerAttribute, index, value, status);
}

template <uint32_t kControllerAttribute>
void cStellaris::ReadControllerD64(uint32_t index, double* value, tStatus& status) {
  controller_->GetAttributeD64(kControllerAttribute, index, value, status);
}

template <uint32_t kControllerAttribute>
void cStellaris::WriteControllerU32(uint32_t index, uint32_t value, tStatus& status) {
  controller_->SetAttributeU32(kControllerAttribute, index, value, status);
}

void cPxieStellarisChassisDevice::GetResourceName(std::string& name, tStatus& status) {
  if (HoldsError(status)) return;
  if (Component() == 0) {
    try {
      name = address_;
    } catch (const std::bad_alloc&) {
      QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    }
    return;
  }
  ReadComponentText(Component(), nCfgApi::kAttributeResourceName, name, status);
}

// ---------------------------------------------------------------------------
// Counts and readings

uint32_t cPxieStellarisChassisDevice::GroupCount(tGroup group, tStatus& status) {
  std::atomic<uint32_t>* cached = group == tGroup::kRails     ? &railCount_
                                  : group == tGroup::kSensors ? &sensorCount_
                                  : group == tGroup::kFans    ? &fanCount_
                                                              : nullptr;
  if (cached == nullptr) return 0;
  const uint32_t known = cached->load(std::memory_order_relaxed);
  if (known != 0 || HoldsError(status)) return known;
  const uint32_t attribute = group == tGroup::kRails     ? nCmc::kRailCount
                             : group == tGroup::kSensors ? nCmc::kSensorCount
                                                         : nCmc::kFanCount;
  uint32_t fresh = 0;
  controller_->GetAttributeU32(attribute, 0, &fresh, status);
  if (HoldsError(status)) return 0;
  cached->store(fresh, std::memory_order_relaxed);  // concurrent readers store the same value
  return fresh;
}

void cPxieStellarisChassisDevice::ReadRailKind(uint32_t rail, uint32_t* value, tStatus& status) {
  double nominal = 0.0;
  controller_->GetAttributeD64(nCmc::kRailNominal, rail, &nominal, status);
  if (HoldsError(status)) return;
  struct tKind {
    double nominal;
    uint32_t kind;
  };
  // QXHALVEK_RAIL_MINUS_12V, QXHALVEK_RAIL_PLUS_12V, QXHALVEK_RAIL_PLUS_3V3 and
  // QXHALVEK_RAIL_PLUS_5V by their nominal voltages.
  static constexpr tKind kKinds[] = {{-12.0, 1}, {12.0, 0}, {3.3, 3}, {5.0, 2}};
  for (const tKind& entry : kKinds) {
    if (std::equal_to<double>()(nominal, entry.nominal)) {  // the nominal voltages are exact
      *value = entry.kind;
      return;
    }
  }
  QX_RECORD(status, QXHALVEK_ERROR_INVALID_ARGUMENT);  // a rail of no known kind
}

// A sensor whose name holds INTAKE or EXHAUST, in any letter case, is
// QXHALVEK_SENSOR_INTAKE or QXHALVEK_SENSOR_EXHAUST; any other named sensor is
// QXHALVEK_SENSOR_OTHER.
void cPxieStellarisChassisDevice::ReadSensorLocation(uint32_t sensor, uint32_t* value, tStatus& status) {
  try {
    tStatus nameStatus = FreshStatus();
    std::string name;
    controller_->GetAttributeString(nCmc::kSensorName, sensor, name, nameStatus);
    if (!HoldsError(nameStatus)) {
      const std::string upper = nQxPxiDriverTools_1_0::ToUpperAscii(name);
      *value = upper.find("INTAKE") != std::string::npos ? 0 : upper.find("EXHAUST") != std::string::npos ? 1 : 2;
      return;
    }
    // Without a name the controller's own description decides: the sensors of
    // a Cypress-based controller are exhaust sensors. Any other sensor is
    // QXHALVEK_SENSOR_OTHER, and the failed name read is then recorded.
    std::string description;
    controller_->GetAttributeString(nCmc::kControllerDescription, 0, description, status);
    if (HoldsError(status)) {
      *value = 2;
      return;
    }
    if (description.find("Cypress") != std::string::npos) {
      *value = 1;
      return;
    }
    *value = 2;
    MergeStatus(status, nameStatus);
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

void cPxieStellarisChassisDevice::ReadFanStatus(uint32_t fan, uint32_t* value, tStatus& status) {
  tStatus own = FreshStatus();
  uint32_t fanStatus = 0;
  controller_->GetAttributeU32(nCmc::kFanStatus, fan, &fanStatus, own);
  if (!HoldsError(own)) {
    MergeStatus(status, own);
    *value = fanStatus == 0 ? 1 : 0;
    return;
  }
  if (own.code != nCmcApi::kNoFanStatus) {
    MergeStatus(status, own);
    return;
  }
  // The fan has no status value of its own, so the controller's status entry
  // for the fan tells: first the entry's number, then its value.
  uint32_t entry = 0;
  uint32_t entryValue = 0;
  controller_->GetAttributeU32(nCmc::kFanStatusEntry, fan, &entry, status);
  controller_->GetAttributeU32(nCmc::kStatusEntryValue, entry, &entryValue, status);
  if (!HoldsError(status)) *value = entryValue != 0 ? 1 : 0;
}

void cPxieStellarisChassisDevice::ReadSetpointRange(uint32_t fan, uint32_t* lower, uint32_t* upper, tStatus& status) {
  controller_->GetAttributeU32(nCmc::kFanSetpointLower, fan, lower, status);
  controller_->GetAttributeU32(nCmc::kFanSetpointUpper, fan, upper, status);
}

// Percent = (raw - lower) x 100 / (upper - lower), truncated toward zero.
// Multiplying before dividing keeps whole percentages exact, so a written
// percentage reads back unchanged; a raw value outside the range reads as
// the nearer end (0 or 100).
void cPxieStellarisChassisDevice::ReadFanSetpoint(uint32_t fan, uint32_t* value, tStatus& status) {
  uint32_t lower = 0;
  uint32_t upper = 0;
  uint32_t raw = 0;
  ReadSetpointRange(fan, &lower, &upper, status);
  controller_->GetAttributeU32(nCmc::kFanSetpoint, fan, &raw, status);
  if (HoldsError(status)) return;
  if (lower == upper) {
    QX_RECORD(status, QXHALVEK_ERROR_UNUSABLE_HARDWARE_DATA);
    return;
  }
  const double span = static_cast<double>(upper) - static_cast<double>(lower);
  const double percent = std::trunc((static_cast<double>(raw) - static_cast<double>(lower)) * 100.0 / span);
  *value = percent <= 0.0 ? 0u : percent >= 100.0 ? 100u : static_cast<uint32_t>(percent);
}

// Raw = lower + percent x (upper - lower) / 100, the difference signed,
// truncated toward zero: 0 writes the lower end, 100 the upper end.
void cPxieStellarisChassisDevice::WriteFanSetpoint(uint32_t fan, uint32_t percent, tStatus& status) {
  if (percent > 100) {
    QX_RECORD(status, QXHALVEK_ERROR_INVALID_ARGUMENT);
    return;
  }
  uint32_t lower = 0;
  uint32_t upper = 0;
  ReadSetpointRange(fan, &lower, &upper, status);
  if (HoldsError(status)) return;
  const double span = static_cast<double>(upper) - static_cast<double>(lower);
  const double raw = std::trunc(static_cast<double>(lower) + static_cast<double>(percent) * span / 100.0);
  controller_->SetAttributeU32(nCmc::kFanSetpoint, fan, static_cast<uint32_t>(raw), status);
}

}  // namespace nQXHALVEK100
