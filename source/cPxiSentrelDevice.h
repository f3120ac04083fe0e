// Chassis monitor module in a PXI chassis (device type priority 200).
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "source/iDevice.h"

namespace nQXHALVEK100 {

iDevice* CreateSentrelDevice(const char* resourceName, uint32_t openOptions, tStatus& status);
void DescribeSentrelDevices(const char* categoryName, std::list<std::string>& resourceNames, tStatus& status);

}  // namespace nQXHALVEK100
