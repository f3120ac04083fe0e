// PXI Express chassis with a Cypress management microcontroller (device type
// priority 300).
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "source/iDevice.h"

namespace nQXHALVEK100 {

iDevice* CreateCypressChassisDevice(const char* resourceName, uint32_t openOptions, tStatus& status);
void DescribeCypressChassis(const char* categoryName, std::list<std::string>& resourceNames, tStatus& status);

}  // namespace nQXHALVEK100
