// A PXISA chassis description: one file per chassis model in the PXISA
// chassis folder; section and key names match in any letter case.
#pragma once

#include <string>

#include "pxidrivertools/hardwaredb/iPxiDeviceIni.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

class cChassisDescIni : public iPxiDeviceIni {
 public:
  cChassisDescIni() = default;
  ~cChassisDescIni() override = default;

  // [Chassis] Vendor and Model, read from the file on every call;
  // QXHALVEK_ERROR_INI_KEY_MISSING when missing.
  void GetVendor(std::string& out, tStatus& status) const override;
  void GetModel(std::string& out, tStatus& status) const override;
  // Whether [Chassis] SupportsHalvek, read as a signed number, is present and
  // not zero.
  bool SupportsHalvek() const override;
  // Notes whether [Chassis] has StarSystemTimingSetList; records nothing.
  void ParseDescription(tStatus& status) override;
  bool WantsCaseSensitiveNames() const override;

  bool HasStarSystemTimingSetList() const { return hasStarSystemTimingSetList_; }

 private:
  bool hasStarSystemTimingSetList_ = false;
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
