// halvekmon run as a process on small simulated systems: its three output
// forms, its exit statuses, fan settings and its command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/halvekmon/ExpositionGrammar.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ReadFixture(const std::string& name) { return ReadWholeFile(FixturePath("halvekmon/" + name)); }

json SteadyModel() { return json::parse(ReadFixture("steady-system.json"), nullptr, true, true); }

// The chassis monitor module and the network chassis of the steady model.
const std::vector<std::string> kSteadyParts = {"PXI2Slot9", "--network", "10.1.2.3"};

std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

const json& FindReading(const json& part, const std::string& group, const std::string& name) {
  for (const json& reading : part.at("readings")) {
    if (reading.at("group") == group && reading.at("name") == name) return reading;
  }
  throw std::runtime_error("no " + group + " reading named " + name + " in " + part.at("resource").get<std::string>());
}

class HalvekmonTest : public ::testing::Test {
 protected:
  void UseModel(const json& model) { system_ = std::make_unique<SimulatedSystem>(model.dump()); }
  const SimulatedSystem& System() const { return *system_; }

 private:
  std::unique_ptr<SimulatedSystem> system_;
};

// ---- The three output forms on a system whose readings stand still --------

TEST_F(HalvekmonTest, TableShowsEveryReadingWithLimitsAndStatusAligned) {
  UseModel(SteadyModel());
  const tToolRun run = RunHalvekmon(kSteadyParts);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, ReadFixture("steady-system.table.txt"));
  EXPECT_EQ(run.err, "");
}

TEST_F(HalvekmonTest, JsonGivesEveryFieldWithNumbersAsNumbers) {
  UseModel(SteadyModel());
  const tToolRun run = RunHalvekmon(With(kSteadyParts, {"--format", "json"}));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const json document = json::parse(run.out);
  EXPECT_EQ(document.at("library_version"), "3.2.1");
  EXPECT_EQ(document.at("exit_status"), 0);
  EXPECT_EQ(document.at("listing").at("attempted"), false);
  ASSERT_EQ(document.at("parts").size(), 2u);

  const json& module = document["parts"][0];
  EXPECT_EQ(module.at("resource"), "PXI2Slot9");
  EXPECT_EQ(module.at("up"), true);
  EXPECT_EQ(module.at("code"), 0);
  EXPECT_EQ(module.at("text"), "success");
  EXPECT_EQ(module.at("kind"), "chassis monitor module");
  EXPECT_EQ(module.at("device_type"), 0);
  EXPECT_EQ(module.at("attributes").at("model").at("value"), "PXI-1045");  // the chassis that holds it
  EXPECT_EQ(module.at("attributes").at("id_string_1").at("value"), "PXI-2090");
  const json& rail = FindReading(module, "rail", "-12V Backplane");
  EXPECT_EQ(rail.at("unit"), "volts");
  EXPECT_DOUBLE_EQ(rail.at("value").get<double>(), -12.01);
  EXPECT_DOUBLE_EQ(rail.at("nominal").at("value").get<double>(), -12.0);
  EXPECT_DOUBLE_EQ(rail.at("lower_limit").at("value").get<double>(), -12.6);
  EXPECT_DOUBLE_EQ(rail.at("upper_limit").at("value").get<double>(), -11.4);
  EXPECT_EQ(rail.at("status"), "ok");
  const json& moduleFan = FindReading(module, "fan", "Fan 2");
  EXPECT_TRUE(moduleFan.at("value").is_number_integer());
  EXPECT_EQ(moduleFan.at("value"), 1790);
  EXPECT_EQ(moduleFan.at("fan_status").at("value"), 1);
  // The module has no setpoint: null, with the reason beside it.
  EXPECT_TRUE(moduleFan.at("setpoint_percent").at("value").is_null());
  EXPECT_EQ(moduleFan.at("setpoint_percent").at("code"), -25001);
  EXPECT_EQ(moduleFan.at("setpoint_percent").at("text"), "not supported or not enabled");

  const json& chassis = document["parts"][1];
  EXPECT_EQ(chassis.at("resource"), "10.1.2.3");
  EXPECT_EQ(chassis.at("open_options"), 128);
  EXPECT_EQ(chassis.at("kind"), "PXI Express chassis");
  EXPECT_EQ(chassis.at("device_type"), 2);
  EXPECT_EQ(chassis.at("attributes").at("model").at("value"), "PXIe-1085");
  EXPECT_EQ(chassis.at("attributes").at("id_string_2").at("value"), "SN 0451");
  const json& exhaust = FindReading(chassis, "temperature", "Exhaust");
  EXPECT_EQ(exhaust.at("index"), 1);
  EXPECT_EQ(exhaust.at("unit"), "celsius");
  EXPECT_DOUBLE_EQ(exhaust.at("value").get<double>(), 42.5);
  EXPECT_DOUBLE_EQ(exhaust.at("upper_threshold").at("value").get<double>(), 80.0);
  EXPECT_DOUBLE_EQ(exhaust.at("lower_threshold").at("value").get<double>(), 5.0);
  EXPECT_EQ(exhaust.at("location").at("value"), "exhaust");
  const json& fan = FindReading(chassis, "fan", "Fan 3");
  EXPECT_EQ(fan.at("unit"), "rpm");
  EXPECT_EQ(fan.at("value"), 2395);
  EXPECT_EQ(fan.at("setpoint_percent").at("value"), 50);
  EXPECT_EQ(fan.at("setting").at("value"), 0);
  EXPECT_EQ(fan.at("status"), "ok");
  EXPECT_EQ(chassis.at("readings").size(), 4u + 2u + 3u);
}

TEST_F(HalvekmonTest, PrometheusExpositionIsValidAndInBaseUnits) {
  UseModel(SteadyModel());
  const tToolRun run = RunHalvekmon(With(kSteadyParts, {"--format", "prometheus"}));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_THAT(ExpositionProblems(run.out), ::testing::IsEmpty()) << run.out;
  EXPECT_EQ(run.out, ReadFixture("steady-system.prom"));
}

// ---- Exit statuses, as monitoring plugins use them ---------------------------

struct tExitCase {
  const char* name;
  void (*change)(json& model);
  int exitStatus;
  int part;  // 0 the module, 1 the network chassis
  const char* group;
  const char* reading;
  const char* status;  // of that reading
};

void Unchanged(json&) {}
void ExhaustUnreadable(json& model) { model["cmc"][0]["attributes"]["0x40100002"][1] = {{"error", -319003}}; }
void ExhaustTooHot(json& model) { model["cmc"][0]["attributes"]["0x40100002"][1] = 85.0; }
void IntakeTooCold(json& model) { model["cmc"][0]["attributes"]["0x40100002"][0] = 2.0; }
void RailLow(json& model) { model["finder"][0]["attributes"]["0xF001044C"][0] = 11.0; }
void FanFailed(json& model) { model["finder"][0]["attributes"]["0xF001051E"][1] = 0; }
void FanStopped(json& model) { model["cmc"][0]["attributes"]["0x20100202"][0] = 0; }
void UnreadableAndTooHot(json& model) {
  ExhaustUnreadable(model);
  RailLow(model);
}
void FanCountUnreadable(json& model) { model["cmc"][0]["attributes"]["0x20000200"] = {{"error", -319005}}; }

const tExitCase kExitCases[] = {
    {"AllOk", Unchanged, 0, 1, "temperature", "Exhaust", "ok"},
    {"UnreadableSensorWarns", ExhaustUnreadable, 1, 1, "temperature", "Exhaust", "unreadable"},
    {"TemperatureAboveThreshold", ExhaustTooHot, 2, 1, "temperature", "Exhaust", "high"},
    {"TemperatureBelowThreshold", IntakeTooCold, 2, 1, "temperature", "Intake", "low"},
    {"RailBelowLimit", RailLow, 2, 0, "rail", "12V Backplane", "low"},
    {"FanFailed", FanFailed, 2, 0, "fan", "Fan 2", "fan failed"},
    {"FanStopped", FanStopped, 2, 1, "fan", "Fan 1", "fan stopped"},
    {"OutOfLimitsOutranksUnreadable", UnreadableAndTooHot, 2, 0, "rail", "12V Backplane", "low"},
    {"UnreadableFanCountWarns", FanCountUnreadable, 1, 1, "temperature", "Intake", "ok"},
};

void PrintTo(const tExitCase& exitCase, std::ostream* out) { *out << exitCase.name; }

class ExitStatusTest : public HalvekmonTest, public ::testing::WithParamInterface<tExitCase> {};

TEST_P(ExitStatusTest, FollowsTheWorstReading) {
  json model = SteadyModel();
  GetParam().change(model);
  UseModel(model);
  const tToolRun run = RunHalvekmon(With(kSteadyParts, {"--format", "json"}));
  EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.out << run.err;
  const json document = json::parse(run.out);
  EXPECT_EQ(document.at("exit_status"), GetParam().exitStatus);
  const json& reading = FindReading(document["parts"][GetParam().part], GetParam().group, GetParam().reading);
  EXPECT_EQ(reading.at("status"), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Readings, ExitStatusTest, ::testing::ValuesIn(kExitCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(HalvekmonTest, UnreadableValueIsNullWithItsCodeAndLeftOutOfPrometheus) {
  json model = SteadyModel();
  ExhaustUnreadable(model);
  UseModel(model);
  const json document = json::parse(RunHalvekmon(With(kSteadyParts, {"--format", "json"})).out);
  const json& exhaust = FindReading(document["parts"][1], "temperature", "Exhaust");
  EXPECT_TRUE(exhaust.at("value").is_null());
  EXPECT_EQ(exhaust.at("code"), -319003);
  EXPECT_EQ(exhaust.at("text"), "error reported by a vendor library");
  EXPECT_DOUBLE_EQ(exhaust.at("upper_threshold").at("value").get<double>(), 80.0);

  const std::string exposition = RunHalvekmon(With(kSteadyParts, {"--format", "prometheus"})).out;
  EXPECT_THAT(ExpositionProblems(exposition), ::testing::IsEmpty());
  EXPECT_THAT(exposition, HasSubstr("halvek_temperature_celsius{resource=\"10.1.2.3\",sensor=\"Intake\"} 31\n"));
  EXPECT_THAT(exposition, ::testing::Not(HasSubstr("halvek_temperature_celsius{resource=\"10.1.2.3\",sensor=\"Exhaust\"}")));
  EXPECT_THAT(exposition, HasSubstr("halvek_read_errors{resource=\"10.1.2.3\",sensor=\"Exhaust\"} 1\n"));
  EXPECT_THAT(exposition, HasSubstr("halvek_read_errors{resource=\"10.1.2.3\",sensor=\"Intake\"} 0\n"));
}

TEST_F(HalvekmonTest, PrometheusExpositionPassesPromtool) {
#ifndef HALVEKMON_PROMTOOL
  GTEST_SKIP() << "promtool is not installed here; the grammar check above covers the format";
#else
  json model = SteadyModel();
  ExhaustUnreadable(model);
  UseModel(model);
  const tToolRun run = RunHalvekmon(With(kSteadyParts, {"--format", "prometheus"}));
  TemporaryFolder folder;
  WriteTextFile(folder.File("halvek.prom"), run.out);
  const std::string command = std::string(HALVEKMON_PROMTOOL) + " check metrics < " + folder.File("halvek.prom") +
                              " > " + folder.File("promtool.txt") + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadWholeFile(folder.File("promtool.txt"));
#endif
}

TEST_F(HalvekmonTest, NothingReadableExitsWithThree) {
  UseModel(json::object());
  const tToolRun run = RunHalvekmon(With(kSteadyParts, {"--format", "prometheus"}));
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.out,
            "# HELP halvek_up 1 when the part could be opened and answered, else 0.\n"
            "# TYPE halvek_up gauge\n"
            "halvek_up{resource=\"PXI2Slot9\"} 0\n"
            "halvek_up{resource=\"10.1.2.3\"} 0\n");
}

// ---- Hardware that answers badly ------------------------------------------------

TEST_F(HalvekmonTest, NamesFromTheHardwareStaySafeInEveryForm) {
  json model = SteadyModel();
  // An escape sequence in one name, quotes and a backslash in another, and
  // two sensors of the same name.
  model["cmc"][0]["attributes"]["0x10100001"] = {"Intake\u001b[2J", "Intake\u001b[2J"};
  model["cmc"][0]["attributes"]["0x10100201"] = {"Fan \"A\"\\1", "Fan 2", "Fan 3"};
  UseModel(model);
  const std::vector<std::string> chassis = {"--network", "10.1.2.3"};

  const std::string table = RunHalvekmon(chassis).out;
  EXPECT_EQ(table.find('\x1b'), std::string::npos);
  EXPECT_THAT(table, HasSubstr("Intake?[2J: "));

  const json document = json::parse(RunHalvekmon(With(chassis, {"--format", "json"})).out);
  EXPECT_EQ(FindReading(document["parts"][0], "fan", "Fan \"A\"\\1").at("value"), 2400);

  const std::string exposition = RunHalvekmon(With(chassis, {"--format", "prometheus"})).out;
  EXPECT_THAT(ExpositionProblems(exposition), ::testing::IsEmpty()) << exposition;
  EXPECT_THAT(exposition, HasSubstr("sensor=\"Fan \\\"A\\\"\\\\1\"} 2400\n"));
  EXPECT_THAT(exposition, HasSubstr("sensor=\"Intake?[2J\"} 31\n"));
  EXPECT_THAT(exposition, HasSubstr("sensor=\"Intake?[2J (2)\"} 42.5\n"));
}

TEST_F(HalvekmonTest, AnAbsurdItemCountIsCutShort) {
  json model = SteadyModel();
  model["cmc"][0]["attributes"]["0x20000200"] = 4000000000u;  // fans
  UseModel(model);
  const tToolRun run = RunHalvekmon({"--network", "10.1.2.3", "--format", "json"});
  const json document = json::parse(run.out);
  size_t fans = 0;
  for (const json& reading : document["parts"][0].at("readings")) fans += reading.at("group") == "fan" ? 1 : 0;
  EXPECT_EQ(fans, 1024u);
  EXPECT_EQ(run.exitStatus, 1);  // the fans beyond the third cannot be read
}

// ---- Parts that cannot be opened, and the configured parts -----------------

TEST_F(HalvekmonTest, UnknownResourceNamesItselfAndItsCode) {
  UseModel(SteadyModel());
  const tToolRun run = RunHalvekmon({"NOSUCHCHASSIS"});
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.err, "halvekmon: NOSUCHCHASSIS: cannot open: not supported or not enabled (-25001)\n");
  EXPECT_EQ(run.out, "NOSUCHCHASSIS\nCannot open: not supported or not enabled (-25001)\n");
}

TEST_F(HalvekmonTest, OnePartFailingLeavesTheOthersShown) {
  json model = SteadyModel();
  model["faults"]["QxCmcApi_OpenSession"] = {{{"result", -319006}, {"address", "10.1.2.3"}}};
  UseModel(model);
  const tToolRun run = RunHalvekmon(With(kSteadyParts, {"--format", "json"}));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "halvekmon: 10.1.2.3: cannot open: error reported by a vendor library (-319006)\n");
  const json document = json::parse(run.out);
  EXPECT_EQ(document["parts"][0].at("up"), true);
  EXPECT_EQ(document["parts"][0].at("readings").size(), 4u + 2u + 2u);
  EXPECT_EQ(document["parts"][1].at("up"), false);
  EXPECT_EQ(document["parts"][1].at("code"), -319006);
}

TEST_F(HalvekmonTest, DefaultViewShowsTheControllerAndEveryConfiguredPart) {
  UseModel(SteadyModel());
  const tToolRun run = RunHalvekmon({"--format", "json"});
  const json document = json::parse(run.out);
  EXPECT_EQ(document.at("listing").at("attempted"), true);
  EXPECT_EQ(document.at("listing").at("code"), 0);
  std::vector<std::string> resources;
  for (const json& part : document.at("parts")) resources.push_back(part.at("resource"));
  EXPECT_EQ(resources, (std::vector<std::string>{"LOCALHOST", "PXIChassis2", "PXI2Slot9", "PXI2Slot4"}));
  EXPECT_EQ(document["parts"][2].at("up"), true);
  // A multimeter in the chassis is configured but no device type claims it.
  EXPECT_EQ(document["parts"][3].at("up"), false);
  EXPECT_EQ(document["parts"][3].at("code"), -25001);
  const tToolRun table = RunHalvekmon({});
  EXPECT_THAT(table.out, HasSubstr("PXI2Slot4\nNot monitored: not supported or not enabled (-25001)\n"));
}

TEST_F(HalvekmonTest, ConfigurationLibraryFailureIsReported) {
  json model = SteadyModel();
  model["faults"]["QxPxiCfgApi_Initialize"] = {{{"result", -1074}}};
  UseModel(model);
  const tToolRun run = RunHalvekmon({});
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_THAT(run.err, HasSubstr("halvekmon: LOCALHOST: cannot open: error reported by a vendor library (-1074)\n"));
  EXPECT_THAT(run.err, HasSubstr("halvekmon: configured parts not all listed: the PXI configuration library did not "
                                 "start: error reported by a vendor library (-1074)\n"));
}

// ---- Fan settings --------------------------------------------------------------

TEST_F(HalvekmonTest, SetWritesTheFanSetpointAndReadsItBack) {
  UseModel(SteadyModel());
  const tToolRun percent = RunHalvekmon({"--network", "10.1.2.3", "--set", "10.1.2.3", "fan", "1", "percent", "25"});
  EXPECT_EQ(percent.exitStatus, 0) << percent.err;
  EXPECT_EQ(percent.out, "10.1.2.3 fan 1 (Fan 2): wrote setpoint 25 %, reads back setpoint 25 %\n");
  const tToolRun setting = RunHalvekmon({"--options", "0x80", "--set", "10.1.2.3", "fan", "2", "setting", "3"});
  EXPECT_EQ(setting.exitStatus, 0) << setting.err;
  EXPECT_EQ(setting.out, "10.1.2.3 fan 2 (Fan 3): wrote setting 3, reads back setting 3\n");
}

TEST_F(HalvekmonTest, SetThatTheChassisRefusesNamesResourceAndCode) {
  UseModel(SteadyModel());
  const tToolRun tooMuch = RunHalvekmon({"--network", "10.1.2.3", "--set", "10.1.2.3", "fan", "0", "percent", "101"});
  EXPECT_EQ(tooMuch.exitStatus, 3);
  EXPECT_EQ(tooMuch.err,
            "halvekmon: 10.1.2.3 fan 0: cannot write setpoint 101 %: invalid argument, index or resource name (-25004)\n");
  const tToolRun module = RunHalvekmon({"--set", "PXI2Slot9", "fan", "0", "percent", "50"});
  EXPECT_EQ(module.exitStatus, 3);
  EXPECT_THAT(module.err, HasSubstr("PXI2Slot9 fan 0: cannot write setpoint 50 %"));
  EXPECT_THAT(module.err, HasSubstr("(-52002)"));
}

// ---- The command line ----------------------------------------------------------

TEST(HalvekmonCommandLine, VersionIsTheLibrarysVersion) {
  const tToolRun run = RunHalvekmon({"--version"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "halvekmon, qxhalvek library 3.2.1\n");
}

TEST(HalvekmonCommandLine, HelpDescribesOptionsAndExitStatuses) {
  const tToolRun run = RunHalvekmon({"--help"});
  EXPECT_EQ(run.exitStatus, 0);
  for (const char* text : {"--network ADDRESS", "--options N", "--format FORMAT", "--watch SECONDS",
                           "--set RESOURCE fan INDEX percent|setting VALUE", "Exit status: 0"}) {
    EXPECT_THAT(run.out, HasSubstr(text));
  }
}

struct tUsageCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* message;
};

const tUsageCase kUsageCases[] = {
    {"UnknownOption", {"--colour"}, "--colour"},
    {"UnknownFormat", {"--format", "xml"}, "xml"},
    {"WatchOfZero", {"--watch", "0"}, "--watch"},
    {"WatchNotANumber", {"--watch", "often"}, "--watch"},
    {"NegativeOptions", {"--options", "-1"}, "--options"},
    {"SetTooShort", {"--set", "PXI1", "fan", "0"}, "--set"},
    {"SetNotAFan", {"--set", "PXI1", "rail", "0", "percent", "5"}, "expected \"fan\""},
    {"SetBadQuantity", {"--set", "PXI1", "fan", "0", "speed", "5"}, "\"percent\" or \"setting\""},
    {"SetBadIndex", {"--set", "PXI1", "fan", "first", "percent", "5"}, "fan index"},
    {"SetNegativeValue", {"--set", "PXI1", "fan", "0", "percent", "-5"}, "value"},
    {"SetWithWatch", {"--set", "PXI1", "fan", "0", "percent", "5", "--watch", "1"}, "--set goes alone"},
    {"SetWithResources", {"PXI2", "--set", "PXI1", "fan", "0", "percent", "5"}, "--set goes alone"},
};

void PrintTo(const tUsageCase& usageCase, std::ostream* out) { *out << usageCase.name; }

class UsageTest : public ::testing::TestWithParam<tUsageCase> {};

TEST_P(UsageTest, ExitsWithSixtyFourAndSaysWhatIsWrong) {
  const tToolRun run = RunHalvekmon(GetParam().arguments);
  EXPECT_EQ(run.exitStatus, 64);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr(GetParam().message));
  EXPECT_THAT(run.err, HasSubstr("--help"));
}

INSTANTIATE_TEST_SUITE_P(Arguments, UsageTest, ::testing::ValuesIn(kUsageCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace qxtest
