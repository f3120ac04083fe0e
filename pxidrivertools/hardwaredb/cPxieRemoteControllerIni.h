// A PXI Express remote controller module description, in the folder
// "PXIe System Modules\" shared with the PXI Express embedded controllers.
#pragma once

#include <list>
#include <string>

#include "pxidrivertools/hardwaredb/iPxiDeviceIni.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

class cPxieRemoteControllerIni : public iPxiDeviceIni {
 public:
  cPxieRemoteControllerIni() = default;
  ~cPxieRemoteControllerIni() override = default;

  void GetVendor(std::string& out, tStatus& status) const override;
  void GetModel(std::string& out, tStatus& status) const override;
  // Not monitored by this library.
  bool SupportsHalvek() const override;
  // Requires [ModuleParams] ModuleStyle "Remote" (another style records
  // QXHALVEK_ERROR_BAD_PATH_OR_TEXT), [ModuleId] Vendor and Model, and
  // [ModuleParams] PossibleLinkTypes.
  void ParseDescription(tStatus& status) override;

  bool IsIntegrated() const { return integrated_; }
  const std::list<std::string>& GetPossibleLinkTypes() const { return possibleLinkTypes_; }
  const std::list<std::string>& GetUnsupportedLinkTypes() const { return unsupportedLinkTypes_; }

 private:
  std::string vendor_;
  std::string model_;
  bool integrated_ = false;
  std::list<std::string> possibleLinkTypes_;
  std::list<std::string> unsupportedLinkTypes_;
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
