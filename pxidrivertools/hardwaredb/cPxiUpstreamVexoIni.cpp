#include "pxidrivertools/hardwaredb/cPxiUpstreamVexoIni.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

void cPxiUpstreamVexoIni::GetVendor(std::string& out, tStatus& status) const { CopyMember(vendor_, out, status); }

void cPxiUpstreamVexoIni::GetModel(std::string& out, tStatus& status) const { CopyMember(model_, out, status); }

// A card whose downstream side is implicit has no function list; the
// topology depth matters only for a PXI host interface.
void cPxiUpstreamVexoIni::ParseDescription(tStatus& status) {
  if (HoldsError(status)) return;
  DestroyFunctionNodes();
  possibleLinkTypes_.clear();
  GetString("UpstreamVEXO", "Vendor", vendor_, status);
  GetString("UpstreamVEXO", "Model", model_, status);
  ReadYesNo("UpstreamVEXO", "DownstreamImplicit", &downstreamImplicit_, status);
  ReadYesNo("UpstreamVEXO", "IsController", &isController_, status);
  GetString("UpstreamVEXO", "InterfaceToHost", interfaceToHost_, status);
  if (HoldsError(status)) return;
  topologyDepth_ = 0;
  if (interfaceToHost_ == "PXI1") GetInt("UpstreamVEXO", "TopologyDepth", &topologyDepth_, status);
  GetStringList("UpstreamVEXO", "PossibleLinkTypes", possibleLinkTypes_, status);
  if (!downstreamImplicit_) ReadFunctionList("Bridge", status);
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
