#include "source/ConfiguredComponents.h"

#include <cstring>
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
}  // namespace

cCfgApiWrapper* ConfigurationLibrary(tStatus& status) {
  if (HoldsError(status)) return nullptr;
  cCfgApiWrapper* library = cDeviceManager::Instance().GetCfgApi();
  if (library == nullptr) QX_RECORD(status, QXHALVEK_ERROR_GENERAL_FAILURE);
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
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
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

const nQxPxiDriverTools_1_0::cPxieChassisDriverDescIni* AsChassisDriverDescription(
    nQxPxiDriverTools_1_0::cIniFile* description) {
  return dynamic_cast<const nQxPxiDriverTools_1_0::cPxieChassisDriverDescIni*>(description);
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
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
  return HoldsError(status) ? nullptr : description;
}

// Each step that may skip a chassis runs on a record of its own, so that
// skipping one never forgets the warnings recorded for earlier ones.
void DescribeChassis(const char* categoryName, const tChassisListing& listing, std::list<std::string>& resourceNames,
                     tStatus& status) {
  if (HoldsError(status)) return;
  if (categoryName != nullptr && std::strcmp(categoryName, kChassisCategory) != 0) return;
  cCfgApiWrapper* library = ConfigurationLibrary(status);
  if (library == nullptr) return;
  try {
    std::vector<uint64_t> components;
    library->GetComponentList(nCfgApi::kKindChassis, components, status);
    if (HoldsError(status) || components.empty()) return;
    nQxPxiDriverTools_1_0::cTorvelDeviceDbManager* database = nullptr;
    nQxPxiDriverTools_1_0::cTorvelDeviceDbManager::GetInstance(&database, status);
    if (HoldsError(status)) return;
    for (uint64_t component : components) {
      // A failed read stays recorded; every later read then returns 0 at once,
      // so the rest of the components are passed over.
      if (listing.monitorableOnly &&
          library->GetU32Attribute(component, nCfgApi::kAttributeMonitorable, status) == 0) {
        continue;
      }
      tStatus lookup = FreshStatus();
      nQxPxiDriverTools_1_0::cIniFile* found = FindChassisDriverDescription(component, lookup);
      if (HoldsError(lookup)) continue;  // a chassis without a description is not ours
      MergeStatus(status, lookup);
      const nQxPxiDriverTools_1_0::cPxieChassisDriverDescIni* description = AsChassisDriverDescription(found);
      if (description == nullptr) {
        QX_RECORD(status, QXHALVEK_ERROR_UNUSABLE_HARDWARE_DATA);
        return;
      }
      tStatus step = FreshStatus();
      uint32_t cmcType = nQxPxiDriverTools_1_0::kCmcTypeNone;
      description->GetCMCType(&cmcType, step);
      if (HoldsError(step)) {
        QX_RECORD(status, QXHALVEK_WARNING_CHASSIS_CMC_SKIPPED);
        continue;
      }
      if (cmcType != listing.cmcType || (listing.supportedOnly && !description->SupportsHalvek())) continue;
      std::string name;
      library->GetStringAttribute(component, nCfgApi::kAttributeResourceName, name, step);
      if (HoldsError(step)) {
        QX_RECORD(status, QXHALVEK_WARNING_CHASSIS_NAME_SKIPPED);
        continue;
      }
      resourceNames.push_back(name);
    }
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

}  // namespace nQXHALVEK100
