// A PXI remote controller (bridge) description, in the folder
// "Hardware Descriptions\Controllers\" shared with the PXI embedded
// controllers.
#pragma once

#include <string>

#include "pxidrivertools/hardwaredb/iPxiVexoIni.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

class cPxi1RemoteControllerIni : public iPxiVexoIni {
 public:
  cPxi1RemoteControllerIni() = default;
  ~cPxi1RemoteControllerIni() override = default;

  void GetVendor(std::string& out, tStatus& status) const override;
  void GetModel(std::string& out, tStatus& status) const override;
  // Requires [Controller] Type "Bridge" or "ComplexBridge", Vendor, Model,
  // PossibleLinkTypes and the FunctionList of the section the Type names.
  void ParseDescription(tStatus& status) override;

  bool RequiresUserId() const { return requireUserId_; }
  bool IsIntegrated() const { return integrated_; }

 private:
  std::string vendor_;
  std::string model_;
  bool requireUserId_ = false;
  bool integrated_ = false;
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
