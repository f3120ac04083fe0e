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

  // [Chassis] Vendor and Model, read from the file on every call;
  // QXHALVEK_ERROR_INI_KEY_MISSING when missing.
  void GetVendor(std::string& out, tStatus& status) const override;
  void GetModel(std::string& out, tStatus& status) const override;
  // Whether [Chassis] SupportsHalvek, read as an unsigned number, is present
  // and not zero.
  bool SupportsHalvek() const override;
  // Requires [Chassis] Vendor and Model (QXHALVEK_ERROR_INI_KEY_MISSING
  // otherwise).
  void ParseDescription(tStatus& status) override;

  // kCmcTypeStellaris for "Stellaris", kCmcTypeCypress for "Cypress" (the
  // whole value, in the same letter case), kCmcTypeNone for anything else.
  // *out is unchanged when the key cannot be read.
  void GetCMCType(uint32_t* out, tStatus& status) const;
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
