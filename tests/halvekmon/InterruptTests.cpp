// Ctrl-C (SIGINT) or SIGTERM during a one-shot look or a fan setting that a
// slow part holds up: the monitor ends at once and says it was interrupted,
// with exit status 130 (in --check, UNKNOWN and 3), not "no answer in time".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/halvekmon/MonitorProcess.h"
#include "tests/halvekmon/SteadyModel.h"
#include "tests/support/TestEnvironment.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace qxtest {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

#ifndef _WIN32
// Far longer than the test waits for the monitor to end.
constexpr int kSlowCallMs = 60000;

struct tInterruptCase {
  const char* name;
  const char* slowEntryPoint;  // of a stand-in, waiting kSlowCallMs
  std::vector<std::string> arguments;
  int threads;  // the monitor runs this many once it waits for the slow call
  int signal;
  const char* out;
  const char* err;
  int exitStatus;
};

const tInterruptCase kInterruptCases[] = {
    {"LookAtASlowChassis", "QxCmcApi_GetAttributeD64", {"--network", "10.1.2.3"}, 2, SIGINT, "",
     "halvekmon: interrupted\n", 130},
    {"JsonLookStopped", "QxCmcApi_GetAttributeD64", {"--network", "10.1.2.3", "--format", "json"}, 2, SIGTERM, "",
     "halvekmon: interrupted\n", 130},
    {"ListingTheConfiguredParts", "QxPxiCfgApi_GetComponentList", {}, 1, SIGINT, "", "halvekmon: interrupted\n", 130},
    {"FanSetting", "QxCmcApi_SetAttributeU32", {"--set", "10.1.2.3", "fan", "1", "percent", "60"}, 1, SIGINT, "",
     "halvekmon: interrupted\n", 130},
    {"PluginCheck", "QxCmcApi_GetAttributeD64", {"--network", "10.1.2.3", "--check"}, 2, SIGTERM,
     "HALVEK UNKNOWN - interrupted\n", "", 3},
};

void PrintTo(const tInterruptCase& interruptCase, std::ostream* out) { *out << interruptCase.name; }

class InterruptTest : public ::testing::TestWithParam<tInterruptCase> {};

TEST_P(InterruptTest, EndsAtOnceAndSaysSo) {
  json model = SteadyModel();
  model["faults"][GetParam().slowEntryPoint] = json::array({{{"delayMs", kSlowCallMs}}});
  SimulatedSystem system(model.dump());
  tMonitorProcess monitor(GetParam().arguments, eStandardOutput::kPipe);
  ASSERT_TRUE(monitor.WaitUntilHandling(GetParam().signal, milliseconds(30000)));
  ASSERT_TRUE(monitor.WaitForThreads(GetParam().threads, milliseconds(30000)));
  monitor.Signal(GetParam().signal);
  EXPECT_EQ(monitor.WaitForExit(milliseconds(10000)), GetParam().exitStatus);
  std::string out;
  for (std::string line; monitor.NextLine(line, milliseconds(1000));) out += line + "\n";
  EXPECT_EQ(out, GetParam().out);
  EXPECT_EQ(monitor.Err(), GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(SlowParts, InterruptTest, ::testing::ValuesIn(kInterruptCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });
#else
TEST(Interrupt, EndsAtOnceAndSaysSo) {
  GTEST_SKIP() << "Wine does not deliver console control events (GenerateConsoleCtrlEvent) to a program's console";
}
#endif

}  // namespace
}  // namespace qxtest
