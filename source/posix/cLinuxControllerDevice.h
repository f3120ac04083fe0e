// The controller device on Linux: the controller part with the
// operating-system attributes read through the WMI session over the /proc
// provider of the platform layer.
#pragma once

#include "source/windows/cWmiControllerDevice.h"

namespace nQXHALVEK100 {

class cLinuxControllerDevice final : public cWmiControllerDevice {
 public:
  using cWmiControllerDevice::cWmiControllerDevice;
};

}  // namespace nQXHALVEK100
