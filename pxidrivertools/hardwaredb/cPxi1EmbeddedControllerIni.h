// A PXI embedded controller description, in the folder
// "Hardware Descriptions\Controllers\".
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "pxidrivertools/hardwaredb/iPxiEmbeddedControllerIni.h"
#include "pxidrivertools/slotpath/cSlotPath.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

constexpr size_t kIdselEntries = 32;
constexpr uint8_t kIdselWithoutValue = 0xFF;

class cPxi1EmbeddedControllerIni : public iPxiEmbeddedControllerIni {
 public:
  cPxi1EmbeddedControllerIni();
  ~cPxi1EmbeddedControllerIni() override = default;

  void GetVendor(std::string& out, tStatus& status) const override;
  void GetModel(std::string& out, tStatus& status) const override;
  // Whether [Controller] SupportsHalvek, read as an unsigned number, is
  // present and not zero.
  bool SupportsHalvek() const override;
  // Requires [Controller] Type "Embedded", Vendor, Model and a valid
  // [Embedded] PCISlotPath; reads the optional keys and the IDSEL table.
  void ParseDescription(tStatus& status) override;
  void GetSupportedNonBackplaneInterfaces(std::list<std::string>& out, tStatus& status) const override;

  const cSlotPath& GetSlotPath() const { return slotPath_; }
  const std::string& GetSmbiosProduct() const { return smbiosProduct_; }
  const std::list<std::string>& GetInconclusiveProductNames() const { return inconclusiveProductNames_; }
  bool IsUnknownController() const { return isUnknownController_; }
  // Entry 0 to 31 of the IDSEL table; kIdselWithoutValue for an entry without
  // a value or an index outside the table.
  uint8_t GetIdsel(size_t index) const { return index < kIdselEntries ? idsel_[index] : kIdselWithoutValue; }

 private:
  bool ReadOptionalKeys(tStatus& status);
  void ReadIdselTable(tStatus& status);

  std::string vendor_;
  std::string model_;
  cSlotPath slotPath_;
  std::list<std::string> supportedNonBackplaneInterfaces_;
  std::string smbiosProduct_;
  std::list<std::string> inconclusiveProductNames_;
  bool isUnknownController_ = false;
  uint8_t idsel_[kIdselEntries];
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
