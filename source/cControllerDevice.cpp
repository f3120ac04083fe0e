#include "source/cControllerDevice.h"

#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "cfgapi/cCfgApiWrapper.h"
#include "pxidrivertools/StringUtil.h"
#include "pxidrivertools/hardwaredb/cPxi1EmbeddedControllerIni.h"
#include "pxidrivertools/hardwaredb/cPxieEmbeddedControllerIni.h"
#include "pxidrivertools/hardwaredb/cTorvelDeviceDbManager.h"
#include "pxismbuswrapper/cPxiSmBusWrapper.h"
#include "source/ConfiguredComponents.h"

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "source\\cControllerDevice";

using nQxPxiDriverTools_1_0::cIniFile;
using nQxPxiDriverTools_1_0::cPxi1EmbeddedControllerIni;
using nQxPxiDriverTools_1_0::cPxieEmbeddedControllerIni;
using nQxPxiDriverTools_1_0::cTorvelDeviceDbManager;
using nQxPxiDriverTools_1_0::iPxiEmbeddedControllerIni;

// The PXI Express controller modules first, then the PXI controllers.
constexpr uint32_t kControllerDescriptionKinds =
    nQxPxiDriverTools_1_0::kPxieEmbeddedController | nQxPxiDriverTools_1_0::kPxi1EmbeddedController;

constexpr char kCategory[] = "Halvek Pxi(e) Controller";
constexpr char kSystemBus[] = "QXSMBUS::SYSTEM";
constexpr char kLocalHost[] = "LOCALHOST";

// The temperature sensor and the optional bus switch in front of it.
constexpr uint8_t kSwitchAddress = 0xE0;
constexpr uint8_t kSwitchToSensor = 4;
constexpr uint8_t kSwitchRestore = 5;
constexpr uint8_t kSensorAddress = 0x98;
constexpr uint8_t kWholeDegreesRegister = 0x01;
constexpr uint8_t kFractionRegister = 0x10;  // in 1/256 degree
constexpr double kDegreesPerFractionStep = 1.0 / 256.0;


// The first controller component, or false when the system has none.
bool FirstController(cCfgApiWrapper& cfgApi, uint64_t* component, tStatus& status) {
  std::vector<uint64_t> controllers;
  try {
    cfgApi.GetComponentList(nCfgApi::kKindController, controllers, status);
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
  if (HoldsError(status) || controllers.empty()) return false;
  *component = controllers.front();
  return true;
}

// The controller's description, found by the component's vendor and model
// and narrowed to one of the two controller classes; null with
// QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE when the record found is of another
// class.
const iPxiEmbeddedControllerIni* FindControllerDescription(cCfgApiWrapper& cfgApi, uint64_t component,
                                                           tStatus& status) {
  std::string vendor;
  std::string model;
  cfgApi.GetStringAttribute(component, nCfgApi::kAttributeVendor, vendor, status);
  cfgApi.GetStringAttribute(component, nCfgApi::kAttributeModel, model, status);
  cTorvelDeviceDbManager* database = nullptr;
  cTorvelDeviceDbManager::GetInstance(&database, status);
  if (HoldsError(status)) return nullptr;
  cIniFile* found = nullptr;
  database->FindDescription(kControllerDescriptionKinds, vendor.c_str(), model.c_str(), &found, status);
  return AsControllerDescription(found, status);
}

void CloseBus(cPxiSmBusWrapper* smbus) {
  const auto close = smbus->Entries().Close;
  if (close != nullptr && smbus->BusHandle() != 0) static_cast<void>(close(smbus->BusHandle()));
}
}  // namespace

const iPxiEmbeddedControllerIni* AsControllerDescription(cIniFile* record, tStatus& status) {
  if (HoldsError(status)) return nullptr;
  const iPxiEmbeddedControllerIni* description = dynamic_cast<cPxieEmbeddedControllerIni*>(record);
  if (description == nullptr) description = dynamic_cast<cPxi1EmbeddedControllerIni*>(record);
  if (description == nullptr) QX_RECORD(status, QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
  return description;
}

bool DeviceTypeFromModel(const std::string& model, uint32_t* code) {
  const size_t found = model.find("PXI");
  if (found == std::string::npos) return false;
  const size_t next = found + 3;
  *code = (next < model.size() && (model[next] == 'e' || model[next] == 'E')) ? QXHALVEK_DEVICE_TYPE_PXIE_CONTROLLER
                                                                           : QXHALVEK_DEVICE_TYPE_PXI_CONTROLLER;
  return true;
}

iDevice* CreateControllerDevice(const char* resourceName, uint32_t openOptions, tStatus& status) {
  if (HoldsError(status)) return nullptr;
  cCfgApiWrapper* cfgApi = ConfigurationLibrary(status);
  if (cfgApi == nullptr) return nullptr;

  uint64_t component = 0;
  if (!FirstController(*cfgApi, &component, status)) {
    if (!HoldsError(status)) QX_RECORD(status, QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
    return nullptr;
  }
  if (cfgApi->GetU32Attribute(component, nCfgApi::kAttributeMonitorable, status) == 0) {
    if (!HoldsError(status)) QX_RECORD(status, QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
    return nullptr;
  }
  if (!nQxPxiDriverTools_1_0::EqualIgnoringAsciiCase(resourceName, kLocalHost)) {
    std::string configuredName;
    cfgApi->GetStringAttribute(component, nCfgApi::kAttributeResourceName, configuredName, status);
    if (HoldsError(status)) return nullptr;
    if (!nQxPxiDriverTools_1_0::EqualIgnoringAsciiCase(configuredName, resourceName)) {
      QX_RECORD(status, QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
      return nullptr;
    }
  }
  const iPxiEmbeddedControllerIni* description = FindControllerDescription(*cfgApi, component, status);
  if (description == nullptr) return nullptr;

  cPxiSmBusWrapper* smbus = NewObjectWithStatus<cPxiSmBusWrapper>(status);
  if (smbus == nullptr) return nullptr;
  smbus->Open(kSystemBus, status);
  cControllerDevice* device =
      HoldsError(status) ? nullptr : NewSystemControllerDevice(component, openOptions, description, smbus, status);
  if (device == nullptr) {
    if (!HoldsError(status)) QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    CloseBus(smbus);
    DeleteObject(smbus);
    return nullptr;
  }
  if (HoldsError(status)) {
    DeleteObject(device);  // closes the bus and frees the wrapper
    return nullptr;
  }
  return device;
}

void DescribeControllers(const char* categoryName, std::list<std::string>& resourceNames, tStatus& status) {
  if (HoldsError(status)) return;
  if (categoryName != nullptr && std::strcmp(categoryName, kCategory) != 0) return;
  cCfgApiWrapper* cfgApi = ConfigurationLibrary(status);
  uint64_t component = 0;
  if (cfgApi == nullptr || !FirstController(*cfgApi, &component, status)) return;
  const iPxiEmbeddedControllerIni* description = FindControllerDescription(*cfgApi, component, status);
  if (description == nullptr || !description->SupportsHalvek()) return;
  std::string name;
  cfgApi->GetStringAttribute(component, nCfgApi::kAttributeResourceName, name, status);
  if (HoldsError(status)) return;
  try {
    resourceNames.push_back(name);
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

cControllerDevice::cControllerDevice(uint64_t component, uint32_t openOptions,
                                     const iPxiEmbeddedControllerIni* description, cPxiSmBusWrapper* smbus)
    : iDevice(component, openOptions), description_(description), smbus_(smbus) {}

cControllerDevice::~cControllerDevice() {
  if (smbus_ == nullptr) return;
  CloseBus(smbus_);
  DeleteObject(smbus_);
}

const tAttribute cControllerDevice::kControllerAttributeRows[] = {
    STR<&cControllerDevice::ReadModel>(QXHALVEK_ATTR_MODEL),
    STR<&cControllerDevice::ReadProcessorName>(QXHALVEK_ATTR_PROCESSOR_NAME),
    U32<&cControllerDevice::ReadDeviceType>(QXHALVEK_ATTR_DEVICE_TYPE),
    U32<&cControllerDevice::ReadConstant<1>>(QXHALVEK_ATTR_PROCESSOR_COUNT),
    D64<&cControllerDevice::ReadTemperature>(QXHALVEK_ATTR_CONTROLLER_TEMPERATURE, tGroup::kFirstOnly,
                                             tOutput::kAsRead),
};
const tAttributeTable cControllerDevice::kControllerAttributeTable = {
    kControllerAttributeRows, std::size(kControllerAttributeRows),
    Served({tValueType::kSTR, tValueType::kU32, tValueType::kD64}), 0};

const tAttributeTable* cControllerDevice::Attributes() const { return &kControllerAttributeTable; }

void cControllerDevice::ReadModel(std::string& value, tStatus& status) { description_->GetModel(value, status); }

void cControllerDevice::ReadProcessorName(std::string& value, tStatus& status) {
  description_->GetCpuName(value, status);
}

void cControllerDevice::ReadDeviceType(uint32_t* value, tStatus& status) {
  std::string model;
  description_->GetModel(model, status);
  if (HoldsError(status)) return;
  if (!DeviceTypeFromModel(model, value)) QX_RECORD(status, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
}

void cControllerDevice::GetResourceName(std::string& name, tStatus& status) {
  cCfgApiWrapper* cfgApi = ConfigurationLibrary(status);
  if (cfgApi != nullptr) cfgApi->GetStringAttribute(Component(), nCfgApi::kAttributeResourceName, name, status);
}

// The whole sequence runs inside one Lock/Unlock bracket, so no other SMBus
// user in the process and no other client of the bus can come between
// selecting the sensor and restoring the switch. The transfers run on a local
// record, so that Unlock is reached whatever fails among them.
void cControllerDevice::ReadTemperature(double* value, tStatus& status) {
  if (HoldsError(status)) return;
  const uint32_t enable = 1;
  smbus_->SetAttribute(nSmBus::kAttributeEnable, &enable, status);
  bool checked = false;
  description_->SupportsTempCRC(&checked, status);
  const uint32_t packetErrorChecking = checked ? 1 : 0;
  smbus_->Lock(status);
  if (HoldsError(status)) return;

  tStatus local = FreshStatus();
  smbus_->QuickWrite(kSwitchAddress, local);
  const bool switchPresent = local.code == 0;
  ClearStatus(local);
  if (switchPresent) smbus_->SendByte(kSwitchAddress, kSwitchToSensor, 0, local);
  uint8_t whole = 0;
  uint8_t fraction = 0;
  smbus_->SendByte(kSensorAddress, kWholeDegreesRegister, 1, local);
  smbus_->ReceiveByte(kSensorAddress, packetErrorChecking, &whole, local);
  smbus_->SendByte(kSensorAddress, kFractionRegister, 1, local);
  smbus_->ReceiveByte(kSensorAddress, packetErrorChecking, &fraction, local);
  *value = whole + fraction * kDegreesPerFractionStep;
  if (switchPresent) smbus_->SendByte(kSwitchAddress, kSwitchRestore, 0, local);

  smbus_->Unlock(status);
  MergeStatus(status, local);
}

}  // namespace nQXHALVEK100
