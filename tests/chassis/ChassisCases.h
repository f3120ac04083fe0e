// The answers each chassis device type gives on its standard model
// (ChassisModels.h), as one table of calls through the exported functions
// with a column saying which models give that answer.
#pragma once

#include <vector>

#include "tests/chassis/ChassisTestSystem.h"

namespace chassistest {

// The standard models, as bits: a row of the table may hold for several.
enum tChassisModel : unsigned {
  // Chassis "PXIChassis1" and "PXIChassis2" of CypressModel (with the
  // secondary management device).
  kCypress = 1u << 0,
  // The controller of StellarisController, however the chassis is reached.
  kStellaris = 1u << 1,
  // Module "PXI5Slot9" of MonitorModuleModel.
  kMonitorModule = 1u << 2,
};

struct tModelCase {
  unsigned models;  // the tChassisModel bits of the models that answer so
  tCase expected;
};

// Every row, for every model.
const std::vector<tModelCase>& ChassisCases();

// The rows that hold for one model, in the table's order.
std::vector<tCase> CasesOf(tChassisModel model);

}  // namespace chassistest
