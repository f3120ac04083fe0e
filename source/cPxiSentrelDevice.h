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

  void GetResourceName(std::string& name, tStatus& status) override;

 protected:
  const tAttributeTable* Attributes() const override;
  // The rail, sensor and fan counts as the finder reports them, and the four
  // rail kinds.
  uint32_t GroupCount(tGroup group, tStatus& status) override;

 private:
  static const tAttribute kAttributeRows[];
  static const tAttributeTable kAttributeTable;

  void ReadChassisModel(std::string& value, tStatus& status);
  void ReadRailName(uint32_t rail, std::string& value, tStatus& status);
  // The item's attribute of that number.
  template <uint32_t kItemAttribute>
  void ReadItemText(std::string& value, tStatus& status);
  template <uint32_t kItemAttribute>
  void ReadItemU32(uint32_t* value, tStatus& status);
  // The item's attribute numbered from that base by the index.
  template <uint32_t kItemAttributeBase>
  void ReadIndexedItemU32(uint32_t index, uint32_t* value, tStatus& status);
  template <uint32_t kItemAttributeBase>
  void ReadIndexedItemD64(uint32_t index, double* value, tStatus& status);

  uint64_t item_;
  cFinderWrapper* finder_;
  uint64_t chassisLookupComponent_;
};

}  // namespace nQXHALVEK100
