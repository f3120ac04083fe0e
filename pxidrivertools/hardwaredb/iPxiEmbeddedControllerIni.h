// The interface of the embedded controller descriptions: the computer in the
// system slot of a chassis that runs this library.
#pragma once

#include <list>
#include <string>

#include "pxidrivertools/hardwaredb/iPxiDeviceIni.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

class iPxiEmbeddedControllerIni : public iPxiDeviceIni {
 public:
  ~iPxiEmbeddedControllerIni() override = default;

  // Replaces out with a copy of the record's SupportedNonBackplaneInterfaces.
  virtual void GetSupportedNonBackplaneInterfaces(std::list<std::string>& out, tStatus& status) const = 0;
  // Whether [Halvek] SupportsTempCRC is not zero. *out is set whenever the
  // record held no error on entry, to false when the read fails; a missing
  // key records QXHALVEK_ERROR_INI_KEY_MISSING.
  virtual void SupportsTempCRC(bool* out, tStatus& status) const;
  // [Halvek] CpuName; QXHALVEK_ERROR_INI_KEY_MISSING when missing.
  virtual void GetCpuName(std::string& out, tStatus& status) const;

 protected:
  iPxiEmbeddedControllerIni() = default;

  // Copies list into out unless out is list itself;
  // QXHALVEK_ERROR_OUT_OF_MEMORY when memory runs out.
  static void CopyList(const std::list<std::string>& list, std::list<std::string>& out, tStatus& status);
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
