// PXI Express chassis with a Stellaris chassis management controller, local
// (device type priority 400) or over the network (priority 600).
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "source/iDevice.h"

namespace nQXHALVEK100 {

iDevice* CreateStellarisChassisDevice(const char* resourceName, uint32_t openOptions, tStatus& status);
iDevice* CreateNetworkStellarisChassisDevice(const char* resourceName, uint32_t openOptions, tStatus& status);
void DescribeStellarisChassis(const char* categoryName, std::list<std::string>& resourceNames, tStatus& status);

}  // namespace nQXHALVEK100
