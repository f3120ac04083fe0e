#include "pxidrivertools/hardwaredb/cPxieChassisDriverDescIni.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

void cPxieChassisDriverDescIni::GetVendor(std::string& out, tStatus& status) const {
  GetString("Chassis", "Vendor", out, status);
}

void cPxieChassisDriverDescIni::GetModel(std::string& out, tStatus& status) const {
  GetString("Chassis", "Model", out, status);
}

bool cPxieChassisDriverDescIni::SupportsHalvek() const { return ReadUnsignedSupportFlag("Chassis", "SupportsHalvek"); }

// Vendor and model are the database key: a file without them is no
// description.
void cPxieChassisDriverDescIni::ParseDescription(tStatus& status) {
  if (HoldsError(status)) return;
  std::string vendor;
  std::string model;
  GetVendor(vendor, status);
  GetModel(model, status);
}

void cPxieChassisDriverDescIni::GetCMCType(uint32_t* out, tStatus& status) const {
  if (HoldsError(status) || out == nullptr) return;
  std::string type;
  GetString("Chassis", "CMCType", type, status);
  if (HoldsError(status)) return;
  if (type == "Stellaris") {
    *out = kCmcTypeStellaris;
  } else if (type == "Cypress") {
    *out = kCmcTypeCypress;
  } else {
    *out = kCmcTypeNone;
  }
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
