// An upstream link card description (the host side of a bus-extension link),
// in the folder "UpstreamVEXO\".
#pragma once

#include <cstdint>
#include <string>

#include "pxidrivertools/hardwaredb/iPxiVexoIni.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

class cPxiUpstreamVexoIni : public iPxiVexoIni {
 public:
  cPxiUpstreamVexoIni() = default;
  ~cPxiUpstreamVexoIni() override = default;

  void GetVendor(std::string& out, tStatus& status) const override;
  void GetModel(std::string& out, tStatus& status) const override;
  // Requires [UpstreamVEXO] Vendor, Model, InterfaceToHost, PossibleLinkTypes,
  // TopologyDepth when the interface is "PXI1", and the [Bridge] FunctionList
  // unless DownstreamImplicit is "Yes".
  void ParseDescription(tStatus& status) override;

  bool IsDownstreamImplicit() const { return downstreamImplicit_; }
  bool IsController() const { return isController_; }
  const std::string& GetInterfaceToHost() const { return interfaceToHost_; }
  int32_t GetTopologyDepth() const { return topologyDepth_; }

 private:
  std::string vendor_;
  std::string model_;
  bool downstreamImplicit_ = false;
  bool isController_ = false;
  std::string interfaceToHost_;
  int32_t topologyDepth_ = 0;
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
