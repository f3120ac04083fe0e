// The steady test system of tests/fixtures/halvekmon: a chassis monitor
// module and a chassis reached over the network, whose readings stand still.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {

inline nlohmann::json SteadyModel() {
  return nlohmann::json::parse(ReadWholeFile(FixturePath("halvekmon/steady-system.json")), nullptr, true, true);
}

// A command line with more arguments after it.
inline std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

}  // namespace qxtest
