#include "pxidrivertools/hardwaredb/cVexoComponentNode.h"

#include "pxidrivertools/inifile/cIniFile.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {
constexpr char kThisSourceFile[] = "hardwaredb\\cVexoComponentNode";
constexpr uint32_t kLargestCode = 0xFFFF;

uint32_t TypeFromName(const std::string& name) {
  if (name == "InternalBridge") return kVexoNodeInternalBridge;
  if (name == "ExternalBridge") return kVexoNodeExternalBridge;
  if (name == "Device") return kVexoNodeDevice;
  return kVexoNodeUnparsed;
}

// Reads two hexadecimal codes, each at most 0xFFFF (a larger one records
// QXHALVEK_ERROR_BAD_VALUE); false when the record holds an error afterwards.
bool ReadCodePair(const cIniFile& ini, const char* section, const char* firstKey, const char* secondKey,
                  uint16_t* first, uint16_t* second, tStatus& status) {
  uint32_t firstValue = 0;
  uint32_t secondValue = 0;
  ini.GetHex(section, firstKey, &firstValue, status);
  ini.GetHex(section, secondKey, &secondValue, status);
  if (HoldsError(status)) return false;
  if (firstValue > kLargestCode || secondValue > kLargestCode) {
    QX_RECORD(status, QXHALVEK_ERROR_BAD_VALUE);
    return false;
  }
  *first = static_cast<uint16_t>(firstValue);
  *second = static_cast<uint16_t>(secondValue);
  return true;
}
}  // namespace

cVexoComponentNode::~cVexoComponentNode() { DestroyChildren(); }

void cVexoComponentNode::DestroyChildren() {
  for (cVexoComponentNode* child : children_) DeleteObject(child);
  children_.clear();
}

void cVexoComponentNode::ParseNode(const cIniFile& ini, const std::string& section, uint16_t deviceNumber,
                                   uint16_t functionNumber, tStatus& status) {
  tVexoNodeBudget budget;
  ParseNode(ini, section, deviceNumber, functionNumber, budget, status);
}

void cVexoComponentNode::ParseNode(const cIniFile& ini, const std::string& section, uint16_t deviceNumber,
                                   uint16_t functionNumber, tVexoNodeBudget& budget, tStatus& status) {
  if (HoldsError(status)) return;
  DestroyChildren();
  if (budget.nodesLeft == 0 || budget.depthLeft == 0) {
    QX_RECORD(status, QXHALVEK_ERROR_BAD_VALUE);
    return;
  }
  --budget.nodesLeft;
  std::string typeName;
  ini.GetString(section.c_str(), "Type", typeName, status);
  if (HoldsError(status)) return;
  deviceNumber_ = deviceNumber;
  functionNumber_ = functionNumber;
  type_ = TypeFromName(typeName);
  if (type_ == kVexoNodeUnparsed) {
    QX_RECORD(status, QXHALVEK_ERROR_BAD_VALUE);
    return;
  }
  ParseCodes(ini, section.c_str(), status);
  if (HoldsError(status) || type_ != kVexoNodeInternalBridge) return;
  --budget.depthLeft;
  ParseChildren(ini, section, budget, status);
  ++budget.depthLeft;
}

void cVexoComponentNode::ParseCodes(const cIniFile& ini, const char* section, tStatus& status) {
  if (!ReadCodePair(ini, section, "ManufCode", "ModelCode", &manufacturerCode_, &modelCode_, status)) return;
  if (!ini.HasKey(section, "SubsystemManufCode", status)) return;
  if (!ReadCodePair(ini, section, "SubsystemManufCode", "SubsystemModelCode", &subsystemManufacturerCode_,
                    &subsystemModelCode_, status)) {
    return;
  }
  hasSubsystemCodes_ = true;
}

// Each listed device d has a section <section>Device<d> with its FunctionList;
// each function f there is a child read from <device section>Function<f>.
void cVexoComponentNode::ParseChildren(const cIniFile& ini, const std::string& section, tVexoNodeBudget& budget,
                                       tStatus& status) {
  std::list<int32_t> devices;
  ini.GetIntList(section.c_str(), "DeviceList", devices, status);
  if (HoldsError(status)) return;
  try {
    for (const int32_t device : devices) {
      const std::string deviceSection = section + "Device" + std::to_string(device);
      std::list<int32_t> functions;
      ini.GetIntList(deviceSection.c_str(), "FunctionList", functions, status);
      if (HoldsError(status)) return;
      for (const int32_t function : functions) {
        const std::string childSection = deviceSection + "Function" + std::to_string(function);
        auto* child = NewObjectWithStatusNoArgs<cVexoComponentNode>(status);
        if (child == nullptr) return;
        child->ParseNode(ini, childSection, static_cast<uint16_t>(device), static_cast<uint16_t>(function), budget,
                         status);
        if (HoldsError(status)) {
          DeleteObject(child);
          return;
        }
        try {
          children_.push_back(child);
        } catch (...) {
          DeleteObject(child);
          throw;
        }
      }
    }
  } catch (...) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
