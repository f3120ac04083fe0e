// The controller device with its operating-system attributes: computer and
// operating-system names, processor count, names, clock, voltage and load,
// and memory totals, all read through the device's own WMI session. The same
// code serves both systems; the controller class of each system derives from
// it (cWindowsControllerDevice, cLinuxControllerDevice), and the session's
// provider decides where the data come from.
#pragma once

#include <cstdint>
#include <string>

#include "source/cControllerDevice.h"

namespace nQXHALVEK100 {

class cWmiSession;
namespace nQXKAVO000 {
class iWmiDataProvider;
}

class cWmiControllerDevice : public cControllerDevice {
 public:
  // Creates the WMI session on the calling thread (the one that opens the
  // session); a failure there is recorded and the device must be destroyed.
  cWmiControllerDevice(uint64_t component, uint32_t openOptions,
                       const nQxPxiDriverTools_1_0::iPxiEmbeddedControllerIni* description, cPxiSmBusWrapper* smbus,
                       tStatus& status);
  // The same on the given data provider, which the device's WMI session owns.
  cWmiControllerDevice(uint64_t component, uint32_t openOptions,
                       const nQxPxiDriverTools_1_0::iPxiEmbeddedControllerIni* description, cPxiSmBusWrapper* smbus,
                       nQXKAVO000::iWmiDataProvider* provider, tStatus& status);
  // Destroys the WMI session first, then the controller part.
  ~cWmiControllerDevice() override;

  // 0x0100 computer name, 0x0101 operating-system name, 0x2008 and 0x2009
  // processor name and manufacturer; the rest as the controller answers.
  void GetSTR(uint32_t attributeId, uint32_t index, std::string& value, tStatus& status) override;
  // 0x2007 processor clock, 0x3000..0x3003 memory sizes; -25001 otherwise.
  void GetU64(uint32_t attributeId, uint32_t index, uint64_t* value, tStatus& status) override;
  // 0x2000 the processor count; the rest as the controller answers.
  void GetU32(uint32_t attributeId, uint32_t index, uint32_t* value, tStatus& status) override;
  // 0x0700 processor voltage, 0x2004 processor load, 0x2005 total load,
  // 0x200A the temperature for any valid processor index.
  void GetD64(uint32_t attributeId, uint32_t index, double* value, tStatus& status) override;

 private:
  // -25004 when index is not below the processor count.
  bool CheckProcessorIndex(uint32_t index, tStatus& status);

  cWmiSession* wmi_;
};

}  // namespace nQXHALVEK100
