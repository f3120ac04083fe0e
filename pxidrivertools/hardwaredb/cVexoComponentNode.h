// One PCI function of a link card or remote controller, with its
// identification codes and, for an internal bridge, the functions behind it.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "pxidrivertools/StatusChainedAllocators.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

class cIniFile;

constexpr uint32_t kVexoNodeUnparsed = 0;
constexpr uint32_t kVexoNodeInternalBridge = 1;
constexpr uint32_t kVexoNodeExternalBridge = 2;
constexpr uint32_t kVexoNodeDevice = 3;

// A PCI hierarchy has at most 256 buses of 32 devices with 8 functions each;
// a description naming more functions, or nesting bridges deeper than there
// are buses, is not a description of real hardware (QXHALVEK_ERROR_BAD_VALUE).
// The budget is shared by all the nodes of one record, so that lists that
// repeat the same numbers cannot multiply the work without bound.
struct tVexoNodeBudget {
  uint32_t nodesLeft = 256u * 32u * 8u;
  uint32_t depthLeft = 256u;
};

class cVexoComponentNode {
 public:
  cVexoComponentNode() = default;
  // Destroys all children.
  virtual ~cVexoComponentNode();
  cVexoComponentNode(const cVexoComponentNode&) = delete;
  cVexoComponentNode& operator=(const cVexoComponentNode&) = delete;

  // Fills the node from the section (keys Type, ManufCode, ModelCode, the
  // optional subsystem codes and, for an internal bridge, DeviceList with its
  // device sections and child function sections).
  void ParseNode(const cIniFile& ini, const std::string& section, uint16_t deviceNumber, uint16_t functionNumber,
                 tStatus& status);
  // The same, counting against a budget shared by the caller's nodes.
  void ParseNode(const cIniFile& ini, const std::string& section, uint16_t deviceNumber, uint16_t functionNumber,
                 tVexoNodeBudget& budget, tStatus& status);

  uint16_t GetDeviceNumber() const { return deviceNumber_; }
  uint16_t GetFunctionNumber() const { return functionNumber_; }
  uint16_t GetManufacturerCode() const { return manufacturerCode_; }
  uint16_t GetModelCode() const { return modelCode_; }
  uint16_t GetSubsystemManufacturerCode() const { return subsystemManufacturerCode_; }
  uint16_t GetSubsystemModelCode() const { return subsystemModelCode_; }
  bool HasSubsystemCodes() const { return hasSubsystemCodes_; }
  uint32_t GetType() const { return type_; }
  // Functions behind an internal bridge; owned by this node.
  const std::list<cVexoComponentNode*>& GetChildren() const { return children_; }

 private:
  void ParseCodes(const cIniFile& ini, const char* section, tStatus& status);
  void ParseChildren(const cIniFile& ini, const std::string& section, tVexoNodeBudget& budget, tStatus& status);
  void DestroyChildren();

  uint16_t deviceNumber_ = 0;
  uint16_t functionNumber_ = 0;
  uint16_t manufacturerCode_ = 0;
  uint16_t modelCode_ = 0;
  uint16_t subsystemManufacturerCode_ = 0;
  uint16_t subsystemModelCode_ = 0;
  bool hasSubsystemCodes_ = false;
  uint32_t type_ = kVexoNodeUnparsed;
  std::list<cVexoComponentNode*> children_;
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
