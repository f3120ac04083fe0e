#include "pxidrivertools/hardwaredb/cChassisDescIni.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

void cChassisDescIni::GetVendor(std::string& out, tStatus& status) const {
  GetString("Chassis", "Vendor", out, status);
}

void cChassisDescIni::GetModel(std::string& out, tStatus& status) const { GetString("Chassis", "Model", out, status); }

bool cChassisDescIni::SupportsHalvek() const { return ReadSignedSupportFlag("Chassis", "SupportsHalvek"); }

void cChassisDescIni::ParseDescription(tStatus& status) {
  hasStarSystemTimingSetList_ = HasKey("Chassis", "StarSystemTimingSetList", status);
}

// PXISA chassis files come from other makers' software and match in any case.
bool cChassisDescIni::WantsCaseSensitiveNames() const { return false; }

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
