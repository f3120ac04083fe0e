// halvekmon --check as Nagios or Icinga run it: the status line that names
// the worst readings, performance data for every reading, and the plugin's
// exit status, on models that give each status; thresholds of its own on
// readings that --sensor selects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/halvekmon/SteadyModel.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

void Unchanged(json&) {}
void ExhaustTooHot(json& model) { model["cmc"][0]["attributes"]["0x40100002"][1] = 85.0; }
void IntakeUnreadable(json& model) { model["cmc"][0]["attributes"]["0x40100002"][0] = {{"error", -319003}}; }
void RailLow(json& model) { model["finder"][0]["attributes"]["0xF001044C"][0] = 11.0; }
void FanFailed(json& model) { model["finder"][0]["attributes"]["0xF001051E"][1] = 0; }
void TwoOutAndOneUnreadable(json& model) {
  RailLow(model);
  ExhaustTooHot(model);
  IntakeUnreadable(model);
}
void NothingThere(json& model) { model = json::object(); }

struct tCheckCase {
  const char* name;
  void (*change)(json& model);
  std::vector<std::string> thresholds;
  int exitStatus;
  const char* summary;                   // the status line before the performance data
  std::vector<const char*> performance;  // entries the performance data holds
};

const tCheckCase kCheckCases[] = {
    {"AllOk", Unchanged, {}, 0, "HALVEK OK - 17 readings ok on 2 parts",
     {"'PXI2Slot9 -12V Backplane'=-12.01V;;-12.6:-11.4;;", "'10.1.2.3 Exhaust'=42.5C;;5:80;;",
      "'10.1.2.3 Fan 3'=2395;;;0;"}},
    {"TemperatureAboveThreshold", ExhaustTooHot, {}, 2, "HALVEK CRITICAL - 10.1.2.3 Exhaust 85.0 C above 80.0 C",
     {"'10.1.2.3 Exhaust'=85C;;5:80;;"}},
    {"RailBelowLimit", RailLow, {}, 2, "HALVEK CRITICAL - PXI2Slot9 12V Backplane +11.00 V below +11.40 V",
     {"'PXI2Slot9 12V Backplane'=11V;;11.4:12.6;;"}},
    {"FanFailed", FanFailed, {}, 2, "HALVEK CRITICAL - PXI2Slot9 Fan 2 failed", {"'PXI2Slot9 Fan 2'=1790;;;0;"}},
    {"WorstNamedAndTheRestCounted", TwoOutAndOneUnreadable, {}, 2,
     "HALVEK CRITICAL - PXI2Slot9 12V Backplane +11.00 V below +11.40 V, 10.1.2.3 Exhaust 85.0 C above 80.0 C, "
     "and 1 more",
     {"'10.1.2.3 Exhaust'=85C;;5:80;;"}},
    {"NothingReadable", NothingThere, {}, 3, "HALVEK UNKNOWN - nothing could be read: PXI2Slot9 cannot open: ", {}},
    // Thresholds of the user's own on the readings --sensor selects.
    {"WarningRangeOnOneSensor", Unchanged, {"--sensor", "Exhaust", "--warning", "40", "--critical", "45"}, 1,
     "HALVEK WARNING - 10.1.2.3 Exhaust 42.5 C outside 40", {"'10.1.2.3 Exhaust'=42.5C;40;45;;",
                                                              "'10.1.2.3 Intake'=31C;;5:70;;"}},
    {"CriticalInsideRange", Unchanged, {"--sensor", "10.1.2.3 *", "--critical", "@30:32"}, 2,
     "HALVEK CRITICAL - 10.1.2.3 Intake 31.0 C inside 30:32", {"'10.1.2.3 Intake'=31C;;@30:32;;"}},
    {"LowerBoundOnFans", Unchanged, {"--sensor", "pxi2slot9 fan ?", "--critical", "1795:"}, 2,
     "HALVEK CRITICAL - PXI2Slot9 Fan 2 1790 rpm outside 1795:", {"'PXI2Slot9 Fan 1'=1800;;1795:;0;"}},
    {"HardwareLimitsStillApply", ExhaustTooHot, {"--sensor", "Intake", "--warning", "~:40"}, 2,
     "HALVEK CRITICAL - 10.1.2.3 Exhaust 85.0 C above 80.0 C", {"'10.1.2.3 Intake'=31C;~:40;5:70;;"}},
};

void PrintTo(const tCheckCase& checkCase, std::ostream* out) { *out << checkCase.name; }

class PluginCheckTest : public ::testing::TestWithParam<tCheckCase> {};

TEST_P(PluginCheckTest, StatusLinePerformanceDataAndExitStatus) {
  json model = SteadyModel();
  GetParam().change(model);
  SimulatedSystem system(model.dump());
  std::vector<std::string> arguments = {"PXI2Slot9", "--network", "10.1.2.3", "--check"};
  arguments.insert(arguments.end(), GetParam().thresholds.begin(), GetParam().thresholds.end());
  const tToolRun run = RunHalvekmon(arguments);
  EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.out;
  EXPECT_EQ(run.err, "");
  // One line: the summary, then " | " and the performance data.
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
  const std::string summary = run.out.substr(0, run.out.find(" |"));
  EXPECT_THAT(summary, StartsWith(GetParam().summary));
  if (GetParam().exitStatus != 3) {
    EXPECT_EQ(summary, GetParam().summary);
  }
  for (const char* entry : GetParam().performance) EXPECT_THAT(run.out, HasSubstr(std::string(" ") + entry)) << entry;
}

INSTANTIATE_TEST_SUITE_P(Models, PluginCheckTest, ::testing::ValuesIn(kCheckCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(PluginCheck, EveryReadingHasPerformanceDataAndAnUnreadableOneIsNamed) {
  json model = SteadyModel();
  IntakeUnreadable(model);
  SimulatedSystem system(model.dump());
  const tToolRun run = RunHalvekmon({"PXI2Slot9", "--network", "10.1.2.3", "--check"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_THAT(run.out, StartsWith("HALVEK WARNING - 10.1.2.3 Intake unreadable: "));
  EXPECT_THAT(run.out, HasSubstr("(-319003) |"));
  const std::string performance = run.out.substr(run.out.find(" | ") + 3);
  size_t entries = 0;
  for (size_t at = performance.find("'="); at != std::string::npos; at = performance.find("'=", at + 1)) ++entries;
  EXPECT_EQ(entries, 16u);  // every reading with a value: the module's 8 and the chassis's 9, less the one
  EXPECT_THAT(performance, ::testing::Not(HasSubstr("'10.1.2.3 Intake'")));
}

}  // namespace
}  // namespace qxtest
