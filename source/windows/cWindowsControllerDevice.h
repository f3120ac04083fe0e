// The controller device on Windows: the controller part with the
// operating-system attributes read through WMI over COM.
#pragma once

#include "source/windows/cWmiControllerDevice.h"

class cWindowsControllerDevice final : public nQXHALVEK100::cWmiControllerDevice {
 public:
  using cWmiControllerDevice::cWmiControllerDevice;
};
