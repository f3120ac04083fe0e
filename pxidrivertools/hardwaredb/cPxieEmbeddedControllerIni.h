// A PXI Express controller module description, in the folder
// "PXIe System Modules\" (shared with the remote controller modules).
#pragma once

#include <list>
#include <string>

#include "pxidrivertools/hardwaredb/iPxiEmbeddedControllerIni.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

class cPxieEmbeddedControllerIni : public iPxiEmbeddedControllerIni {
 public:
  cPxieEmbeddedControllerIni() = default;
  ~cPxieEmbeddedControllerIni() override = default;

  void GetVendor(std::string& out, tStatus& status) const override;
  void GetModel(std::string& out, tStatus& status) const override;
  // Whether [ModuleId] SupportsHalvek, read as an unsigned number, is present
  // and not zero.
  bool SupportsHalvek() const override;
  // Requires [ModuleParams] ModuleStyle "Embedded" and [ModuleId] Vendor and
  // Model; SupportedNonBackplaneInterfaces is optional.
  void ParseDescription(tStatus& status) override;
  void GetSupportedNonBackplaneInterfaces(std::list<std::string>& out, tStatus& status) const override;

 private:
  std::string vendor_;
  std::string model_;
  std::list<std::string> supportedNonBackplaneInterfaces_;
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
