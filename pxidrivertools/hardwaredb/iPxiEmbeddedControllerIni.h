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
  // [Halvek] SupportsTempCRC != 0. *out is set whether or not the read
  // succeeded (false when it did not); a missing key records -313322.
  virtual void SupportsTempCRC(bool* out, tStatus& status) const;
  // [Halvek] CpuName; -313322 when missing.
  virtual void GetCpuName(std::string& out, tStatus& status) const;

 protected:
  iPxiEmbeddedControllerIni() = default;

  // Copies list into out unless out is list itself; -52000 when out of memory.
  static void CopyList(const std::list<std::string>& list, std::list<std::string>& out, tStatus& status);
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
