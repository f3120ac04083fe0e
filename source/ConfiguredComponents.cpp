#include "source/ConfiguredComponents.h"

#include <new>
#include <vector>

#include "cfgapi/CfgApiInterface.h"
#include "cfgapi/cCfgApiWrapper.h"
#include "pxidrivertools/StringUtil.h"
#include "pxidrivertools/hardwaredb/cTorvelDeviceDbManager.h"
#include "source/cDeviceManager.h"

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "source\\ConfiguredComponents";
constexpr int32_t kGeneralFailure = -52003;
constexpr int32_t kOutOfMemory = -52000;
}  // namespace

cCfgApiWrapper* ConfigurationLibrary(tStatus& status) {
  if (HoldsError(status)) return nullptr;
  cCfgApiWrapper* library = cDeviceManager::Instance().GetCfgApi();
  if (library == nullptr) QX_RECORD(status, kGeneralFailure);
  return library;
}

bool FindConfiguredComponent(uint32_t componentKind, const char* resourceName, uint64_t* component,
                             tStatus& status) {
  cCfgApiWrapper* library = ConfigurationLibrary(status);
  if (library == nullptr) return false;
  try {
    std::vector<uint64_t> components;
    library->GetComponentList(componentKind, components, status);
    const std::string wanted(resourceName);
    for (uint64_t candidate : components) {
      const uint32_t monitorable = library->GetU32Attribute(candidate, nCfgApi::kAttributeMonitorable, status);
      if (HoldsError(status)) return false;
      if (monitorable == 0) continue;
      std::string name;
      library->GetStringAttribute(candidate, nCfgApi::kAttributeResourceName, name, status);
      if (HoldsError(status)) return false;
      if (nQxPxiDriverTools_1_0::EqualIgnoringAsciiCase(name, wanted)) {
        *component = candidate;
        return true;
      }
    }
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, kOutOfMemory);
  }
  return false;
}

void ReadComponentText(uint64_t component, uint32_t attributeId, std::string& out, tStatus& status) {
  cCfgApiWrapper* library = ConfigurationLibrary(status);
  if (library != nullptr) library->GetStringAttribute(component, attributeId, out, status);
}

uint32_t ReadComponentU32(uint64_t component, uint32_t attributeId, tStatus& status) {
  cCfgApiWrapper* library = ConfigurationLibrary(status);
  return library != nullptr ? library->GetU32Attribute(component, attributeId, status) : 0;
}

nQxPxiDriverTools_1_0::cIniFile* FindChassisDriverDescription(uint64_t component, tStatus& status) {
  using nQxPxiDriverTools_1_0::cTorvelDeviceDbManager;
  if (HoldsError(status)) return nullptr;
  nQxPxiDriverTools_1_0::cIniFile* description = nullptr;
  try {
    std::string vendor;
    std::string model;
    ReadComponentText(component, nCfgApi::kAttributeVendor, vendor, status);
    ReadComponentText(component, nCfgApi::kAttributeModel, model, status);
    cTorvelDeviceDbManager* database = nullptr;
    cTorvelDeviceDbManager::GetInstance(&database, status);
    if (HoldsError(status)) return nullptr;
    database->FindDescription(nQxPxiDriverTools_1_0::kPxieChassisDriver, vendor.c_str(), model.c_str(), &description, status);
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, kOutOfMemory);
  }
  return HoldsError(status) ? nullptr : description;
}

}  // namespace nQXHALVEK100
