#include "pxidrivertools/hardwaredb/cPxieRemoteControllerIni.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {
constexpr char kThisSourceFile[] = "hardwaredb\\cPxieRemoteControllerIni";
}  // namespace

void cPxieRemoteControllerIni::GetVendor(std::string& out, tStatus& status) const {
  CopyMember(vendor_, out, status);
}

void cPxieRemoteControllerIni::GetModel(std::string& out, tStatus& status) const { CopyMember(model_, out, status); }

bool cPxieRemoteControllerIni::SupportsHalvek() const { return false; }

// The module folder also holds embedded controller modules; only "Remote"
// modules are remote controllers.
void cPxieRemoteControllerIni::ParseDescription(tStatus& status) {
  if (HoldsError(status)) return;
  possibleLinkTypes_.clear();
  unsupportedLinkTypes_.clear();
  std::string style;
  GetString("ModuleParams", "ModuleStyle", style, status);
  if (style != "Remote") {
    if (!HoldsError(status)) QX_RECORD(status, QXHALVEK_ERROR_BAD_PATH_OR_TEXT);
    return;
  }
  GetString("ModuleId", "Vendor", vendor_, status);
  GetString("ModuleId", "Model", model_, status);
  ReadYesNo("ModuleParams", "Integrated", &integrated_, status);
  GetOptionalStringList("ModuleParams", "UnsupportedLinkTypes", unsupportedLinkTypes_, status);
  GetStringList("ModuleParams", "PossibleLinkTypes", possibleLinkTypes_, status);
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
