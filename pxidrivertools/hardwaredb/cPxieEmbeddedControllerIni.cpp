#include "pxidrivertools/hardwaredb/cPxieEmbeddedControllerIni.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {
constexpr char kThisSourceFile[] = "hardwaredb\\cPxieEmbeddedControllerIni";
}  // namespace

void cPxieEmbeddedControllerIni::GetVendor(std::string& out, tStatus& status) const {
  CopyMember(vendor_, out, status);
}

void cPxieEmbeddedControllerIni::GetModel(std::string& out, tStatus& status) const { CopyMember(model_, out, status); }

bool cPxieEmbeddedControllerIni::SupportsHalvek() const { return ReadUnsignedSupportFlag("ModuleId", "SupportsHalvek"); }

// The module folder also holds remote controller modules; the module style
// keeps them out of this kind.
void cPxieEmbeddedControllerIni::ParseDescription(tStatus& status) {
  if (HoldsError(status)) return;
  supportedNonBackplaneInterfaces_.clear();
  std::string style;
  GetString("ModuleParams", "ModuleStyle", style, status);
  if (HoldsError(status)) return;
  if (style != "Embedded") {
    QX_RECORD(status, QXHALVEK_ERROR_BAD_VALUE);
    return;
  }
  GetString("ModuleId", "Vendor", vendor_, status);
  GetString("ModuleId", "Model", model_, status);
  GetOptionalStringList("ModuleParams", "SupportedNonBackplaneInterfaces", supportedNonBackplaneInterfaces_, status);
}

void cPxieEmbeddedControllerIni::GetSupportedNonBackplaneInterfaces(std::list<std::string>& out,
                                                                    tStatus& status) const {
  CopyList(supportedNonBackplaneInterfaces_, out, status);
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
