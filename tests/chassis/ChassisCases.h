// The answers each chassis device type gives on its standard model
// (ChassisModels.h), as tables of calls through the exported functions.
#pragma once

#include <vector>

#include "tests/chassis/ChassisTestSystem.h"

namespace chassistest {

// Chassis "PXIChassis1" and "PXIChassis2" of CypressModel (with the
// secondary management device).
std::vector<tCase> CypressCases();
// The controller of StellarisController, however the chassis is reached.
std::vector<tCase> StellarisCases();
// Module "PXI5Slot9" of MonitorModuleModel.
std::vector<tCase> MonitorModuleCases();

}  // namespace chassistest
