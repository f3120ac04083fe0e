// The steady test system of tests/fixtures/halvekmon: a chassis monitor
// module and a chassis reached over the network, whose readings stand still.
#pragma once

#include <nlohmann/json.hpp>

#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {

inline nlohmann::json SteadyModel() {
  return nlohmann::json::parse(ReadWholeFile(FixturePath("halvekmon/steady-system.json")), nullptr, true, true);
}

}  // namespace qxtest
