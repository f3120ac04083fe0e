#include "source/cPxiSentrelDevice.h"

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

constexpr int32_t kNotSupported = -25001;
constexpr int32_t kNotThisType = -25002;
constexpr int32_t kInvalidIndex = -25004;
constexpr int32_t kOutOfMemory = -52000;
constexpr uint32_t kDeviceTypeMonitorModule = 0;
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

std::string NumberedName(const char* prefix, uint32_t index) {
  return prefix + std::to_string(static_cast<uint32_t>(index + 1));
}

struct tPciLocation {
  uint8_t bus;
  uint8_t device;
  uint8_t function;
};

void ReadPciLocation(uint64_t component, tPciLocation* location, tStatus& status) {
  cCfgApiWrapper* library = ConfigurationLibrary(status);
  if (library == nullptr) return;
  *location = {0, 0, 0};
  library->CheckResult(library->Entries().GetDeviceBusDevFunc(library->Session(), component, &location->bus,
                                                              &location->device, &location->function),
                       status);
}

// The first item, in list order, at the PCI location; false when none is
// (or a read failed, then recorded).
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
      QX_RECORD(status, kNotThisType);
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
    QX_RECORD(status, kOutOfMemory);
  }
  return nullptr;
}

void DescribeSentrelDevices(const char* categoryName, std::list<std::string>& resourceNames, tStatus& status) {
  if (HoldsError(status)) return;
  if (categoryName != nullptr && std::string(categoryName) != kChassisCategory) return;
  cCfgApiWrapper* library = ConfigurationLibrary(status);
  if (library == nullptr) return;
  try {
    std::vector<uint64_t> components;
    library->GetComponentList(nCfgApi::kKindPeripheralModule, components, status);
    if (HoldsError(status)) return;
    if (components.empty()) {
      QX_RECORD(status, kNotThisType);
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
    QX_RECORD(status, kOutOfMemory);
  }
}

// ---------------------------------------------------------------------------
// Attributes

void cPxiSentrelDevice::GetSTR(uint32_t attributeId, uint32_t index, std::string& value, tStatus& status) {
  if (HoldsError(status)) return;
  try {
    switch (attributeId) {
      case 0x1000: ReadChassisModel(value, status); break;
      case 0x200: finder_->GetItemStringAttribute(item_, nItem::kIdentification1, value, status); break;
      case 0x201:
      case 0x202: finder_->GetItemStringAttribute(item_, nItem::kIdentification2, value, status); break;
      case 0x601: value = index < kRailKindCount ? kRailNames[index] : ""; break;
      case 0x5005: value = NumberedName("Temp ", index); break;
      case 0x6005: value = NumberedName("Fan ", index); break;
      default: QX_RECORD(status, kNotSupported); break;
    }
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, kOutOfMemory);
  }
}

void cPxiSentrelDevice::GetU32(uint32_t attributeId, uint32_t index, uint32_t* value, tStatus& status) {
  if (HoldsError(status)) return;
  uint32_t result = 0;
  switch (attributeId) {
    case 0x1001: *value = kDeviceTypeMonitorModule; return;
    case 0x600:
      if (index >= kRailKindCount) {
        QX_RECORD(status, kInvalidIndex);
      } else {
        *value = index;  // rail kinds follow the rail indexes
      }
      return;
    case 0x5004: *value = 0; return;  // every sensor counts as an intake sensor
    case 0x4000: finder_->GetItemU32Attribute(item_, nItem::kRailCount, &result, status); break;
    case 0x5000: finder_->GetItemU32Attribute(item_, nItem::kSensorCount, &result, status); break;
    case 0x6000: finder_->GetItemU32Attribute(item_, nItem::kFanCount, &result, status); break;
    case 0x6001:
      if (CheckIndex(nItem::kFanCount, index, status)) {
        finder_->GetItemU32Attribute(item_, nItem::kFanSpeed + index, &result, status);
      }
      break;
    case 0x6002:
      if (CheckIndex(nItem::kFanCount, index, status)) {
        finder_->GetItemU32Attribute(item_, nItem::kFanStatus + index, &result, status);
      }
      break;
    default: QX_RECORD(status, kNotSupported); return;
  }
  if (!HoldsError(status)) *value = result;
}

void cPxiSentrelDevice::GetD64(uint32_t attributeId, uint32_t index, double* value, tStatus& status) {
  if (HoldsError(status)) return;
  uint32_t countAttribute = nItem::kRailCount;
  uint32_t base = 0;
  switch (attributeId) {
    case 0x4001: base = nItem::kRailVoltage; break;
    case 0x4002: base = nItem::kRailNominal; break;
    case 0x4003: base = nItem::kRailUpperLimit; break;
    case 0x4004: base = nItem::kRailLowerLimit; break;
    case 0x5001: countAttribute = nItem::kSensorCount, base = nItem::kUpperThreshold; break;
    case 0x5002: countAttribute = nItem::kSensorCount, base = nItem::kLowerThreshold; break;
    case 0x5003: countAttribute = nItem::kSensorCount, base = nItem::kTemperature; break;
    default: QX_RECORD(status, kNotSupported); return;
  }
  if (!CheckIndex(countAttribute, index, status)) return;
  double result = 0.0;
  finder_->GetItemDoubleAttribute(item_, base + index, &result, status);
  if (!HoldsError(status)) *value = result;
}

void cPxiSentrelDevice::GetResourceName(std::string& name, tStatus& status) {
  ReadComponentText(Component(), nCfgApi::kAttributeResourceName, name, status);
}

bool cPxiSentrelDevice::CheckIndex(uint32_t countAttribute, uint32_t index, tStatus& status) {
  uint32_t count = 0;
  finder_->GetItemU32Attribute(item_, countAttribute, &count, status);
  if (HoldsError(status)) return false;
  if (index >= count) {
    QX_RECORD(status, kInvalidIndex);
    return false;
  }
  return true;
}

// The model of the chassis that holds the module, not of the module.
void cPxiSentrelDevice::ReadChassisModel(std::string& value, tStatus& status) {
  cCfgApiWrapper* library = ConfigurationLibrary(status);
  if (library == nullptr) return;
  uint64_t chassis = 0;
  library->CheckResult(
      library->Entries().GetContainingChassis(library->Session(), chassisLookupComponent_, &chassis), status);
  library->GetStringAttribute(chassis, nCfgApi::kAttributeModel, value, status);
}

}  // namespace nQXHALVEK100
