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

  // [Chassis] Vendor / Model, read on every call; -313322 when missing.
  void GetVendor(std::string& out, tStatus& status) const override;
  void GetModel(std::string& out, tStatus& status) const override;
  // [Chassis] SupportsHalvek as a signed number: any non-zero value.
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
