// A PXI Express chassis driver description: one file per chassis model in
// the "PXIe Chassis\" folder. Tells whether the chassis can be monitored,
// which chassis management controller it carries and the monitoring settings.
#pragma once

#include <cstdint>
#include <string>

#include "pxidrivertools/hardwaredb/iPxiDeviceIni.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

// GetCMCType results, from [Chassis] CMCType.
constexpr uint32_t kCmcTypeNone = 0;
constexpr uint32_t kCmcTypeStellaris = 1;  // "Stellaris"
constexpr uint32_t kCmcTypeCypress = 2;    // "Cypress"

class cPxieChassisDriverDescIni : public iPxiDeviceIni {
 public:
  cPxieChassisDriverDescIni() = default;
  ~cPxieChassisDriverDescIni() override = default;

  // [Chassis] Vendor / Model, read on every call; -313322 when missing.
  void GetVendor(std::string& out, tStatus& status) const override;
  void GetModel(std::string& out, tStatus& status) const override;
  // [Chassis] SupportsHalvek as an unsigned number: any non-zero value.
  bool SupportsHalvek() const override;
  // Requires [Chassis] Vendor and Model (-313322 otherwise).
  void ParseDescription(tStatus& status) override;

  // 1 "Stellaris", 2 "Cypress" (exact, whole value), else 0; *out unchanged
  // when the key cannot be read.
  void GetCMCType(uint32_t* out, tStatus& status) const;
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
