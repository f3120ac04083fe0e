#include "pxidrivertools/hardwaredb/cPxi1RemoteControllerIni.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {
constexpr char kThisSourceFile[] = "hardwaredb\\cPxi1RemoteControllerIni";
}  // namespace

void cPxi1RemoteControllerIni::GetVendor(std::string& out, tStatus& status) const {
  CopyMember(vendor_, out, status);
}

void cPxi1RemoteControllerIni::GetModel(std::string& out, tStatus& status) const { CopyMember(model_, out, status); }

// The Type value also names the section that holds the function list.
void cPxi1RemoteControllerIni::ParseDescription(tStatus& status) {
  if (HoldsError(status)) return;
  DestroyFunctionNodes();
  possibleLinkTypes_.clear();
  std::string type;
  GetString("Controller", "Type", type, status);
  if (HoldsError(status)) return;
  if (type != "Bridge" && type != "ComplexBridge") {
    QX_RECORD(status, QXHALVEK_ERROR_BAD_VALUE);
    return;
  }
  GetString("Controller", "Vendor", vendor_, status);
  GetString("Controller", "Model", model_, status);
  ReadYesNo("Controller", "RequireUserID", &requireUserId_, status);
  ReadYesNo("Controller", "Integrated", &integrated_, status);
  GetStringList("Controller", "PossibleLinkTypes", possibleLinkTypes_, status);
  ReadFunctionList(type.c_str(), status);
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
