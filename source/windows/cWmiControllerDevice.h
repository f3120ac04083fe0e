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

 protected:
  // The operating-system attributes read through the WMI session, before
  // the controller's own; the temperature for any valid processor index.
  const tAttributeTable* Attributes() const override;
  // The processor count as the WMI session reports it.
  uint32_t GroupCount(tGroup group, tStatus& status) override;

 private:
  friend cWmiSession& AttributePart(iDevice& device, cWmiSession*);
  static const tAttribute kAttributeRows[];
  static const tAttributeTable kAttributeTable;

  cWmiSession* wmi_;
};

}  // namespace nQXHALVEK100
