// --watch: the monitor reads again and again until it is interrupted, and a
// reading that changes in the meantime shows in the next refresh.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/halvekmon/MonitorProcess.h"
#include "tests/halvekmon/SteadyModel.h"
#include "tests/support/TestEnvironment.h"

#ifndef _WIN32
#include <signal.h>

#include <chrono>
#endif

namespace qxtest {
namespace {

#ifndef _WIN32
using nlohmann::json;

// Far longer than a refresh takes, also under the sanitizers and Wine.
constexpr std::chrono::seconds kLineBound(60);

double IntakeTemperature(const std::string& line) {
  const json document = json::parse(line);
  for (const json& reading : document.at("parts").at(0).at("readings")) {
    if (reading.at("name") == "Intake") return reading.at("value").get<double>();
  }
  throw std::runtime_error("no intake reading in " + line);
}
#endif

TEST(HalvekmonWatch, RefreshesUntilInterruptedAndShowsChangedReadings) {
#ifdef _WIN32
  GTEST_SKIP() << "interrupting a child process is a console matter on Windows";
#else
  json model = SteadyModel();
  SimulatedSystem system(model.dump());
  // The monitor's standard output is a pipe that the test reads line by
  // line, as a script reading its refreshes would.
  tMonitorProcess monitor({"--network", "10.1.2.3", "--format", "json", "--watch", "0.1"}, eStandardOutput::kPipe);
  std::string line;
  ASSERT_TRUE(monitor.NextLine(line, kLineBound));
  EXPECT_DOUBLE_EQ(IntakeTemperature(line), 31.0);

  // The same file, changed in place (and in size), as a person editing it.
  model["cmc"][0]["attributes"]["0x40100002"][0] = 36.25;
  ReplaceTextFile(system.ModelPath(), model.dump());
  double latest = 31.0;
  while (latest == 31.0 && monitor.NextLine(line, kLineBound)) latest = IntakeTemperature(line);
  EXPECT_DOUBLE_EQ(latest, 36.25);

  monitor.Signal(SIGINT);
  while (monitor.NextLine(line, kLineBound)) EXPECT_NO_THROW(json::parse(line));
  EXPECT_EQ(monitor.WaitForExit(kLineBound), 0);
#endif
}

}  // namespace
}  // namespace qxtest
