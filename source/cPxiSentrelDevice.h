// Chassis monitor module in a PXI chassis (device type priority 200). The
// configuration library knows the module as a component, the monitor module
// finder library as an item; the device links the two by PCI location and
// answers attributes from the item's attributes.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "source/iDevice.h"

namespace nQXHALVEK100 {

class cFinderWrapper;

iDevice* CreateSentrelDevice(const char* resourceName, uint32_t openOptions, tStatus& status);
void DescribeSentrelDevices(const char* categoryName, std::list<std::string>& resourceNames, tStatus& status);

class cPxiSentrelDevice : public iDevice {
 public:
  // Keeps 0 as its open options, so only sessions opened with options 0
  // share it. Takes ownership of finder, which listed item.
  cPxiSentrelDevice(uint64_t component, uint64_t item, cFinderWrapper* finder);
  ~cPxiSentrelDevice() override;

  // Opens the item for measurement access.
  void Open(tStatus& status);

  void GetSTR(uint32_t attributeId, uint32_t index, std::string& value, tStatus& status) override;
  void GetU32(uint32_t attributeId, uint32_t index, uint32_t* value, tStatus& status) override;
  void GetD64(uint32_t attributeId, uint32_t index, double* value, tStatus& status) override;
  void GetResourceName(std::string& name, tStatus& status) override;

 private:
  // Reads the group's count and records -25004 when index is at or above it.
  bool CheckIndex(uint32_t countAttribute, uint32_t index, tStatus& status);
  void ReadChassisModel(std::string& value, tStatus& status);

  uint64_t item_;
  cFinderWrapper* finder_;
  uint64_t chassisLookupComponent_;
};

}  // namespace nQXHALVEK100
