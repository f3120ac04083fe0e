#include "source/cPxiSentrelDevice.h"

#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "cfgapi/CfgApiInterface.h"
#include "cfgapi/cCfgApiWrapper.h"
#include "finderwrapper/FinderInterface.h"
#include "finderwrapper/cFinderWrapper.h"
#include "source/ConfiguredComponents.h"

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "source\\cPxiSentrelDevice";
constexpr char kFinderLibrary[] = "qxcmmu.dll";

constexpr uint32_t kRailKindCount = 4;

// Attribute numbers of the finder library.
namespace nItem {
constexpr uint32_t kPciBus = 0x20000;
constexpr uint32_t kPciDevice = 0x2F001;
constexpr uint32_t kPciFunction = 0x2F002;
constexpr uint32_t kRailCount = 0xF0010064;
constexpr uint32_t kSensorCount = 0xF00100C8;
constexpr uint32_t kFanCount = 0xF001012C;
constexpr uint32_t kIdentification1 = 0xF0010258;
constexpr uint32_t kIdentification2 = 0xF0010262;
constexpr uint32_t kRailVoltage = 0xF001044C;
constexpr uint32_t kRailNominal = 0xF0010456;
constexpr uint32_t kRailLowerLimit = 0xF0010460;
constexpr uint32_t kRailUpperLimit = 0xF001046A;
constexpr uint32_t kTemperature = 0xF00104B0;
constexpr uint32_t kUpperThreshold = 0xF00104BA;
constexpr uint32_t kLowerThreshold = 0xF00104C4;
constexpr uint32_t kFanSpeed = 0xF0010514;
constexpr uint32_t kFanStatus = 0xF001051E;
}  // namespace nItem

constexpr const char* kRailNames[kRailKindCount] = {"12V Backplane", "-12V Backplane", "5V Backplane",
                                                    "3.3V Backplane"};

constexpr char kSensorNamePrefix[] = "Temp ";
constexpr char kFanNamePrefix[] = "Fan ";

struct tPciLocation {
  uint8_t bus;
  uint8_t device;
  uint8_t function;
};

void ReadPciLocation(uint64_t component, tPciLocation* location, tStatus& status) {
  cCfgApiWrapper* library = ConfigurationLibrary(status);
  if (library == nullptr) return;
  *location = {0, 0, 0};
  library->GetDeviceBusDevFunc(component, &location->bus, &location->device, &location->function, status);
}

// The first item, in list order, at the PCI location; false when none is
// there, or when a read failed (the failure is then recorded).
bool FindItemAt(cFinderWrapper& finder, const tPciLocation& location, uint64_t* found, tStatus& status) {
  std::vector<uint64_t> items;
  finder.GetItemList(items, status);
  for (uint64_t item : items) {
    uint32_t bus = 0;
    uint32_t device = 0;
    uint32_t function = 0;
    finder.GetItemU32Attribute(item, nItem::kPciBus, &bus, status);
    finder.GetItemU32Attribute(item, nItem::kPciDevice, &device, status);
    finder.GetItemU32Attribute(item, nItem::kPciFunction, &function, status);
    if (HoldsError(status)) return false;
    if (bus == location.bus && device == location.device && function == location.function) {
      *found = item;
      return true;
    }
  }
  return false;
}
}  // namespace

cPxiSentrelDevice::cPxiSentrelDevice(uint64_t component, uint64_t item, cFinderWrapper* finder)
    : iDevice(component, 0), item_(item), finder_(finder), chassisLookupComponent_(component) {}

cPxiSentrelDevice::~cPxiSentrelDevice() {
  finder_->CloseDevice(item_);
  DeleteObject(finder_);
}

void cPxiSentrelDevice::Open(tStatus& status) { finder_->OpenDevice(item_, status); }

// ---------------------------------------------------------------------------
// Device type

iDevice* CreateSentrelDevice(const char* resourceName, uint32_t, tStatus& status) {
  if (HoldsError(status)) return nullptr;
  try {
    uint64_t component = 0;
    if (!FindConfiguredComponent(nCfgApi::kKindPeripheralModule, resourceName, &component, status)) {
      QX_RECORD(status, QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
      return nullptr;
    }
    tPciLocation location = {0, 0, 0};
    ReadPciLocation(component, &location, status);
    cFinderWrapper* finder =
        NewObjectWithStatus<cFinderWrapper>(status, kFinderLibrary, nFinder::kMonitorModuleProduct);
    uint64_t item = 0;
    if (HoldsError(status) || !FindItemAt(*finder, location, &item, status)) {
      // A configured module the finder does not list is left to the next type.
      DeleteObject(finder);
      return nullptr;
    }
    cPxiSentrelDevice* device = NewObjectWithStatusNoArgs<cPxiSentrelDevice>(status, component, item, finder);
    if (device == nullptr) {
      DeleteObject(finder);
      return nullptr;
    }
    device->Open(status);
    if (HoldsError(status)) {
      DeleteObject(device);
      return nullptr;
    }
    return device;
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
  return nullptr;
}

void DescribeSentrelDevices(const char* categoryName, std::list<std::string>& resourceNames, tStatus& status) {
  if (HoldsError(status)) return;
  if (categoryName != nullptr && std::strcmp(categoryName, kChassisCategory) != 0) return;
  cCfgApiWrapper* library = ConfigurationLibrary(status);
  if (library == nullptr) return;
  try {
    std::vector<uint64_t> components;
    library->GetComponentList(nCfgApi::kKindPeripheralModule, components, status);
    if (HoldsError(status)) return;
    if (components.empty()) {
      QX_RECORD(status, QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
      return;
    }
    for (uint64_t component : components) {
      std::string name;
      library->GetStringAttribute(component, nCfgApi::kAttributeResourceName, name, status);
      if (HoldsError(status)) {
        ClearStatus(status);
        continue;
      }
      resourceNames.push_back(name);
    }
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

// ---------------------------------------------------------------------------
// Attributes

// The rail kinds and names are the four backplane rails, whatever number of
// rails the finder reports; sensor and fan names are not bounded. The finder
// has two identification texts, so the third string repeats the second.
const tAttribute cPxiSentrelDevice::kAttributeRows[] = {
    STR<&cPxiSentrelDevice::ReadChassisModel>(QXHALVEK_ATTR_MODEL),
    STR<&cPxiSentrelDevice::ReadItemText<nItem::kIdentification1>>(QXHALVEK_ATTR_CMC_ID_STRING_1),
    STR<&cPxiSentrelDevice::ReadItemText<nItem::kIdentification2>>(QXHALVEK_ATTR_CMC_ID_STRING_2),
    STR<&cPxiSentrelDevice::ReadItemText<nItem::kIdentification2>>(QXHALVEK_ATTR_CMC_ID_STRING_3),
    STR<&cPxiSentrelDevice::ReadRailName>(QXHALVEK_ATTR_RAIL_NAME),
    STR<&cPxiSentrelDevice::ReadNumberedName<kSensorNamePrefix>>(QXHALVEK_ATTR_SENSOR_NAME),
    STR<&cPxiSentrelDevice::ReadNumberedName<kFanNamePrefix>>(QXHALVEK_ATTR_FAN_NAME),
    U32<&cPxiSentrelDevice::ReadConstant<QXHALVEK_DEVICE_TYPE_MONITOR_MODULE>>(QXHALVEK_ATTR_DEVICE_TYPE),
    U32<&cPxiSentrelDevice::ReadIndex>(QXHALVEK_ATTR_RAIL_KIND, tGroup::kRailKinds),  // kinds follow the indexes
    U32<&cPxiSentrelDevice::ReadConstant<QXHALVEK_SENSOR_INTAKE>>(QXHALVEK_ATTR_SENSOR_LOCATION),  // every sensor
    U32<&cPxiSentrelDevice::ReadItemU32<nItem::kRailCount>>(QXHALVEK_ATTR_RAIL_COUNT),
    U32<&cPxiSentrelDevice::ReadItemU32<nItem::kSensorCount>>(QXHALVEK_ATTR_SENSOR_COUNT),
    U32<&cPxiSentrelDevice::ReadItemU32<nItem::kFanCount>>(QXHALVEK_ATTR_FAN_COUNT),
    U32<&cPxiSentrelDevice::ReadIndexedItemU32<nItem::kFanSpeed>>(QXHALVEK_ATTR_FAN_SPEED, tGroup::kFans),
    U32<&cPxiSentrelDevice::ReadIndexedItemU32<nItem::kFanStatus>>(QXHALVEK_ATTR_FAN_STATUS, tGroup::kFans),
    D64<&cPxiSentrelDevice::ReadIndexedItemD64<nItem::kRailVoltage>>(QXHALVEK_ATTR_RAIL_VOLTAGE, tGroup::kRails),
    D64<&cPxiSentrelDevice::ReadIndexedItemD64<nItem::kRailNominal>>(QXHALVEK_ATTR_RAIL_NOMINAL, tGroup::kRails),
    D64<&cPxiSentrelDevice::ReadIndexedItemD64<nItem::kRailUpperLimit>>(QXHALVEK_ATTR_RAIL_UPPER_LIMIT,
                                                                        tGroup::kRails),
    D64<&cPxiSentrelDevice::ReadIndexedItemD64<nItem::kRailLowerLimit>>(QXHALVEK_ATTR_RAIL_LOWER_LIMIT,
                                                                        tGroup::kRails),
    D64<&cPxiSentrelDevice::ReadIndexedItemD64<nItem::kUpperThreshold>>(QXHALVEK_ATTR_SENSOR_UPPER_THRESHOLD,
                                                                        tGroup::kSensors),
    D64<&cPxiSentrelDevice::ReadIndexedItemD64<nItem::kLowerThreshold>>(QXHALVEK_ATTR_SENSOR_LOWER_THRESHOLD,
                                                                        tGroup::kSensors),
    D64<&cPxiSentrelDevice::ReadIndexedItemD64<nItem::kTemperature>>(QXHALVEK_ATTR_SENSOR_TEMPERATURE,
                                                                     tGroup::kSensors),
};
const tAttributeTable cPxiSentrelDevice::kAttributeTable = {
    kAttributeRows, std::size(kAttributeRows), Served({tValueType::kSTR, tValueType::kU32, tValueType::kD64}), 0};

const tAttributeTable* cPxiSentrelDevice::Attributes() const { return &kAttributeTable; }

uint32_t cPxiSentrelDevice::GroupCount(tGroup group, tStatus& status) {
  uint32_t countAttribute = 0;
  switch (group) {
    case tGroup::kRailKinds: return kRailKindCount;
    case tGroup::kRails: countAttribute = nItem::kRailCount; break;
    case tGroup::kSensors: countAttribute = nItem::kSensorCount; break;
    case tGroup::kFans: countAttribute = nItem::kFanCount; break;
    default: return 0;
  }
  uint32_t count = 0;
  finder_->GetItemU32Attribute(item_, countAttribute, &count, status);
  return count;
}

void cPxiSentrelDevice::ReadRailName(uint32_t rail, std::string& value, tStatus&) {
  value = rail < kRailKindCount ? kRailNames[rail] : "";
}

template <uint32_t kItemAttribute>
void cPxiSentrelDevice::ReadItemText(std::string& value, tStatus& status) {
  finder_->GetItemStringAttribute(item_, kItemAttribute, value, status);
}

template <uint32_t kItemAttribute>
void cPxiSentrelDevice::ReadItemU32(uint32_t* value, tStatus& status) {
  finder_->GetItemU32Attribute(item_, kItemAttribute, value, status);
}

template <uint32_t kItemAttributeBase>
void cPxiSentrelDevice::ReadIndexedItemU32(uint32_t index, uint32_t* value, tStatus& status) {
  finder_->GetItemU32Attribute(item_, kItemAttributeBase + index, value, status);
}

template <uint32_t kItemAttributeBase>
void cPxiSentrelDevice::ReadIndexedItemD64(uint32_t index, double* value, tStatus& status) {
  finder_->GetItemDoubleAttribute(item_, kItemAttributeBase + index, value, status);
}

void cPxiSentrelDevice::GetResourceName(std::string& name, tStatus& status) {
  ReadComponentText(Component(), nCfgApi::kAttributeResourceName, name, status);
}

// The model of the chassis that holds the module, not of the module.
void cPxiSentrelDevice::ReadChassisModel(std::string& value, tStatus& status) {
  cCfgApiWrapper* library = ConfigurationLibrary(status);
  if (library == nullptr) return;
  const uint64_t chassis = library->GetContainingChassis(chassisLookupComponent_, status);
  library->GetStringAttribute(chassis, nCfgApi::kAttributeModel, value, status);
}

}  // namespace nQXHALVEK100
