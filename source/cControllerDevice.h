// The embedded controller the library runs on (device type priority 100).
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "source/iDevice.h"

namespace nQXHALVEK100 {

iDevice* CreateControllerDevice(const char* resourceName, uint32_t openOptions, tStatus& status);
void DescribeControllers(const char* categoryName, std::list<std::string>& resourceNames, tStatus& status);

}  // namespace nQXHALVEK100
