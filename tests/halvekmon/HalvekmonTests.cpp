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

#include "source/Version.h"
#include "tests/halvekmon/ExpositionGrammar.h"
#include "tests/halvekmon/SteadyModel.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

std::string ReadFixture(const std::string& name) { return ReadWholeFile(FixturePath("halvekmon/" + name)); }

// The chassis monitor module and the network chassis of the steady model.
const std::vector<std::string> kSteadyParts = {"PXI2Slot9", "--network", "10.1.2.3"};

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
  EXPECT_EQ(document.at("library_version"), QXHALVEK_VERSION_TEXT);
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
  // scripts/update-golden sets QXHALVEK_UPDATE_GOLDEN to write the exposition
  // as it is now over the golden file, after a change that means to alter it;
  // the file's diff then shows what changed.
  if (const char* update = std::getenv("QXHALVEK_UPDATE_GOLDEN"); update != nullptr && *update == '1') {
    WriteTextFile(FixturePath("halvekmon/steady-system.prom"), run.out);
  }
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
  int sensorStatus;    // its halvek_sensor_status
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
// The -12 V rail's limits as hardware that names them by magnitude gives them:
// the lower limit above the upper one.
void InvertedLimits(json& model, double volts) {
  model["finder"][0]["attributes"]["0xF0010460"][1] = -11.4;  // lower limit
  model["finder"][0]["attributes"]["0xF001046A"][1] = -12.6;  // upper limit
  model["finder"][0]["attributes"]["0xF001044C"][1] = volts;
}
void InvertedLimitsInside(json& model) { InvertedLimits(model, -12.01); }
void InvertedLimitsBelow(json& model) { InvertedLimits(model, -12.9); }
void InvertedLimitsAbove(json& model) { InvertedLimits(model, -11.1); }
void RailLimitUnreadable(json& model) { model["cmc"][0]["attributes"]["0x40500105"][0] = {{"error", -1234}}; }
void ThresholdUnreadable(json& model) { model["finder"][0]["attributes"]["0xF00104C4"] = {0.0, {{"error", -1234}}}; }
void UnreadableLimitAndTooHot(json& model) {
  RailLimitUnreadable(model);
  ExhaustTooHot(model);
}

const tExitCase kExitCases[] = {
    {"AllOk", Unchanged, 0, 1, "temperature", "Exhaust", "ok", 0},
    {"UnreadableSensorWarns", ExhaustUnreadable, 1, 1, "temperature", "Exhaust", "unreadable", 1},
    {"TemperatureAboveThreshold", ExhaustTooHot, 2, 1, "temperature", "Exhaust", "high", 2},
    {"TemperatureBelowThreshold", IntakeTooCold, 2, 1, "temperature", "Intake", "low", 2},
    {"RailBelowLimit", RailLow, 2, 0, "rail", "12V Backplane", "low", 2},
    {"FanFailed", FanFailed, 2, 0, "fan", "Fan 2", "fan failed", 2},
    {"FanStopped", FanStopped, 2, 1, "fan", "Fan 1", "fan stopped", 2},
    {"OutOfLimitsOutranksUnreadable", UnreadableAndTooHot, 2, 0, "rail", "12V Backplane", "low", 2},
    {"UnreadableFanCountWarns", FanCountUnreadable, 1, 1, "temperature", "Intake", "ok", 0},
    {"InvertedLimitsAllowTheBandBetween", InvertedLimitsInside, 0, 0, "rail", "-12V Backplane", "ok", 0},
    {"InvertedLimitsValueBelowBoth", InvertedLimitsBelow, 2, 0, "rail", "-12V Backplane", "low", 2},
    {"InvertedLimitsValueAboveBoth", InvertedLimitsAbove, 2, 0, "rail", "-12V Backplane", "high", 2},
    {"UnreadableRailLimitWarns", RailLimitUnreadable, 1, 1, "rail", "12V", "limit unreadable", 1},
    {"UnreadableThresholdWarns", ThresholdUnreadable, 1, 0, "temperature", "Temp 2", "limit unreadable", 1},
    {"OutOfLimitsOutranksUnreadableLimit", UnreadableLimitAndTooHot, 2, 1, "rail", "12V", "limit unreadable", 1},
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

  // The per-reading state a Prometheus rule sees follows the same rules.
  const std::string resource = GetParam().part == 0 ? "PXI2Slot9" : "10.1.2.3";
  const std::string exposition = RunHalvekmon(With(kSteadyParts, {"--format", "prometheus"})).out;
  EXPECT_THAT(exposition, HasSubstr("halvek_sensor_status{resource=\"" + resource + "\",sensor=\"" +
                                    GetParam().reading + "\"} " + std::to_string(GetParam().sensorStatus) + "\n"));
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
  EXPECT_EQ(exhaust.at("text"), "error reported by the chassis management controller library qxcmcapi");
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
  // No device type claims the module any more: it is not monitored, and has
  // no halvek_up that an alert could find at 0. The network chassis does not
  // answer: it is down.
  EXPECT_EQ(run.out,
            "# HELP halvek_up 1 when a monitored part could be opened and answered, else 0; none for a part that no "
            "device type monitors.\n"
            "# TYPE halvek_up gauge\n"
            "halvek_up{resource=\"10.1.2.3\"} 0\n"
            "# HELP halvek_part_info Kind, model and state (monitored or not_monitored) of the part; always 1.\n"
            "# TYPE halvek_part_info gauge\n"
            "halvek_part_info{resource=\"PXI2Slot9\",kind=\"\",model=\"\",state=\"not_monitored\"} 1\n");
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

// ---- A model file that gives no system ----------------------------------------

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(HalvekmonModelFile, MalformedModelIsReportedOnceWithTheFileAndTheParseError) {
  SimulatedSystem system("{\"components\": [ }");
  const tToolRun run = RunHalvekmon({"PXI2Slot9", "--network", "10.1.2.3"});
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(Occurrences(run.err, "qxsim: "), 1u) << run.err;
  EXPECT_THAT(run.err, HasSubstr("system-0.json' (QXSIM_SYSTEM) is not valid JSON: parse error at line 1, column 18"));
}

TEST(HalvekmonModelFile, MissingModelIsReportedOnce) {
  TemporaryFolder folder;
  SetEnvironment("QXSIM_SYSTEM", folder.File("no-such-model.json"));
  const tToolRun run = RunHalvekmon({"PXI2Slot9"});
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(Occurrences(run.err, "qxsim: "), 1u) << run.err;
  EXPECT_THAT(run.err, HasSubstr("no-such-model.json' (QXSIM_SYSTEM) cannot be read: "));
}

// ---- Parts that cannot be opened, and the configured parts -----------------

// The status column of each reading row of a part's block, in characters
// as a terminal shows them: all the same when the columns are aligned.
std::vector<size_t> StatusColumns(const std::string& table, const std::vector<std::string>& labels) {
  std::vector<size_t> columns;
  for (const std::string& label : labels) {
    const size_t start = table.find("\n" + label + ":");
    if (start == std::string::npos) throw std::runtime_error("no row " + label);
    const std::string line = table.substr(start + 1, table.find('\n', start + 1) - start - 1);
    const size_t status = line.find_first_not_of(' ', line.find(")  ") + 1);
    size_t shown = 0;
    for (size_t i = 0; i < status; ++i) shown += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 ? 1 : 0;
    columns.push_back(shown);
  }
  return columns;
}

TEST_F(HalvekmonTest, UnreadableLimitIsSaidInTheStatusColumnWithColumnsAligned) {
  json model = SteadyModel();
  RailLimitUnreadable(model);
  UseModel(model);
  const tToolRun run = RunHalvekmon({"--network", "10.1.2.3"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_THAT(run.out, HasSubstr("(min = +11.40 V, max = n/a, nominal = +12.00 V)  "));
  EXPECT_THAT(run.out, HasSubstr(" max unreadable: error reported by the chassis management controller library "
                                 "qxcmcapi (-1234)\n"));
  const std::vector<size_t> columns = StatusColumns(run.out, {"12V", "-12V", "Intake", "Fan 1"});
  EXPECT_THAT(columns, ::testing::Each(columns.front())) << run.out;
}

TEST_F(HalvekmonTest, NameInNoConfigurationIsSaidSo) {
  UseModel(SteadyModel());
  const tToolRun run = RunHalvekmon({"NOSUCHCHASSIS"});
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.err, "halvekmon: NOSUCHCHASSIS: no such resource in the PXI configuration\n");
  EXPECT_EQ(run.out, "NOSUCHCHASSIS\nCannot open: no such resource in the PXI configuration\n");
  const json document = json::parse(RunHalvekmon({"NOSUCHCHASSIS", "--format", "json"}).out);
  EXPECT_EQ(document["parts"][0].at("code"), -25001);
  EXPECT_EQ(document["parts"][0].at("text"), "no such resource in the PXI configuration");

  // A configured part that no device type claims keeps the library's words.
  const tToolRun unclaimed = RunHalvekmon({"PXI2Slot4"});
  EXPECT_EQ(unclaimed.err, "halvekmon: PXI2Slot4: cannot open: not supported or not enabled (-25001)\n");
}

TEST_F(HalvekmonTest, NetworkAddressThatIsNoConfiguredNameOpensOverTheNetwork) {
  UseModel(SteadyModel());
  const tToolRun run = RunHalvekmon({"10.1.2.3", "--format", "json"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const json document = json::parse(run.out);
  const json& part = document["parts"][0];
  EXPECT_EQ(part.at("open_options"), 128);
  EXPECT_EQ(part.at("up"), true);
  EXPECT_EQ(part.at("management"), "stellaris");
  EXPECT_EQ(part.at("fans_settable"), true);
}

// Codes outside the library's own table name the vendor library that
// returned them: the one that serves that reading on that kind of part.
struct tVendorCase {
  const char* name;
  void (*change)(json& model);
  int part;  // 0 the module, 1 the network chassis
  const char* field;
  const char* text;
};

void CmcReadFails(json& model) { model["cmc"][0]["attributes"]["0x40100002"][0] = {{"error", -1234}}; }
void FinderReadFails(json& model) {
  model["faults"]["nQXTORVELFINDER100_getDoubleAttribute"] = {{{"result", -4711}, {"attribute", "0xF00104B0"}}};
}
void ContainingChassisFails(json& model) {
  model["faults"]["QxPxiCfgApi_GetContainingChassis"] = {{{"result", -1074}, {"status", {{"code", -1074}}}}};
}
void CmcUnreachable(json& model) {
  model["faults"]["QxCmcApi_OpenSession"] = {{{"result", -319006}, {"address", "10.1.2.3"}}};
}

const tVendorCase kVendorCases[] = {
    {"CmcReading", CmcReadFails, 1, "Intake", "error reported by the chassis management controller library qxcmcapi"},
    {"FinderReading", FinderReadFails, 0, "Temp 1", "error reported by the monitor module finder library qxcmmu"},
    {"ModuleChassisModel", ContainingChassisFails, 0, "model",
     "error reported by the PXI configuration library qxpxicfgapi"},
    {"NetworkOpen", CmcUnreachable, 1, "open",
     "error reported by the PXI configuration library qxpxicfgapi or the chassis management controller library "
     "qxcmcapi"},
};

void PrintTo(const tVendorCase& vendorCase, std::ostream* out) { *out << vendorCase.name; }

class VendorCodeTest : public HalvekmonTest, public ::testing::WithParamInterface<tVendorCase> {};

TEST_P(VendorCodeTest, NamesTheLibraryThatReturnedIt) {
  json model = SteadyModel();
  GetParam().change(model);
  UseModel(model);
  const json document = json::parse(RunHalvekmon(With(kSteadyParts, {"--format", "json"})).out);
  const json& part = document["parts"][GetParam().part];
  const std::string field = GetParam().field;
  const json& status = field == "open"    ? part
                       : field == "model" ? part.at("attributes").at("model")
                                          : FindReading(part, "temperature", field);
  EXPECT_NE(status.at("code").get<int>(), 0);
  EXPECT_EQ(status.at("text"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Parts, VendorCodeTest, ::testing::ValuesIn(kVendorCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(HalvekmonTest, OnePartFailingLeavesTheOthersShown) {
  json model = SteadyModel();
  model["faults"]["QxCmcApi_OpenSession"] = {{{"result", -319006}, {"address", "10.1.2.3"}}};
  UseModel(model);
  const tToolRun run = RunHalvekmon(With(kSteadyParts, {"--format", "json"}));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err,
            "halvekmon: 10.1.2.3: cannot open: error reported by the PXI configuration library qxpxicfgapi or the "
            "chassis management controller library qxcmcapi (-319006)\n");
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

// A listed part that every device type declines is not monitored, whether the
// open ends with -25001 or, when the network is allowed and the name cannot
// be an address, with -25004; a listed part whose open fails is a warning.
TEST_F(HalvekmonTest, ListedPartsNoTypeClaimsAreToldFromPartsThatFail) {
  json model = SteadyModel();
  model["components"][2]["resourceName"] = "PXI2Slot4/DMM";
  model["faults"]["nQXTORVELFINDER100_openDevice"] = {{{"result", -4711}}};
  UseModel(model);
  const struct {
    const char* options;
    const char* row;
  } cases[] = {{"0", "\nPXI2Slot4/DMM\nNot monitored: not supported or not enabled (-25001)\n"},
               {"0x80", "\nPXI2Slot4/DMM\nNot monitored: invalid argument, index or resource name (-25004)\n"}};
  for (const auto& testCase : cases) {
    const tToolRun run = RunHalvekmon({"--options", testCase.options});
    SCOPED_TRACE(testCase.options);
    EXPECT_THAT(run.out, HasSubstr(testCase.row));
    EXPECT_THAT(run.out, HasSubstr("\nPXI2Slot9\nCannot open: error reported by "));
    EXPECT_THAT(run.err, ::testing::Not(HasSubstr("PXI2Slot4")));
  }
  const json document = json::parse(RunHalvekmon({"--options", "0x80", "--format", "json"}).out);
  EXPECT_EQ(document["parts"][3].at("code"), -25004);
}

TEST_F(HalvekmonTest, ConfigurationLibraryFailureIsReported) {
  json model = SteadyModel();
  model["faults"]["QxPxiCfgApi_Initialize"] = {{{"result", -1074}}};
  UseModel(model);
  const tToolRun run = RunHalvekmon({});
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_THAT(run.err, HasSubstr("halvekmon: LOCALHOST: cannot open: error reported by the PXI configuration library "
                                 "qxpxicfgapi or the SMBus library qxsmbus (-1074)\n"));
  EXPECT_THAT(run.err, HasSubstr("halvekmon: configured parts not all listed: the PXI configuration library did not "
                                 "start: error reported by the PXI configuration library qxpxicfgapi (-1074)\n"));
}

// ---- Fan settings --------------------------------------------------------------

TEST_F(HalvekmonTest, SetTakesTheFanAsTheTableNamesItAndShowsOldAndNew) {
  UseModel(SteadyModel());
  // A network address is opened over the network without --network.
  const tToolRun percent = RunHalvekmon({"--set", "10.1.2.3", "fan", "2", "percent", "25"});
  EXPECT_EQ(percent.exitStatus, 0) << percent.err;
  EXPECT_EQ(percent.out, "10.1.2.3 Fan 2: setpoint 50 % \u2192 25 %\n");
  EXPECT_EQ(percent.err, "");
  const tToolRun byName = RunHalvekmon({"--network", "10.1.2.3", "--set", "10.1.2.3", "fan", "fan 3", "setting", "full"});
  EXPECT_EQ(byName.exitStatus, 0) << byName.err;
  EXPECT_EQ(byName.out, "10.1.2.3 Fan 3: setting auto \u2192 full\n");
  // The whole range is written: 100 % is the top of the setpoint range.
  const tToolRun top = RunHalvekmon({"--set", "10.1.2.3", "fan", "1", "percent", "100"});
  EXPECT_EQ(top.exitStatus, 0) << top.err;
  EXPECT_EQ(top.out, "10.1.2.3 Fan 1: setpoint 50 % \u2192 100 %\n");
}

TEST_F(HalvekmonTest, SetInJsonGivesBeforeAndAfter) {
  UseModel(SteadyModel());
  const tToolRun run = RunHalvekmon({"--format", "json", "--set", "10.1.2.3", "fan", "1", "setting", "1"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const json document = json::parse(run.out);
  EXPECT_EQ(document.at("exit_status"), 0);
  const json& setting = document.at("settings").at(0);
  EXPECT_EQ(setting.at("resource"), "10.1.2.3");
  EXPECT_EQ(setting.at("open_options"), 128);
  EXPECT_EQ(setting.at("fan"), 1);
  EXPECT_EQ(setting.at("name"), "Fan 1");
  EXPECT_EQ(setting.at("quantity"), "setting");
  EXPECT_EQ(setting.at("requested"), 1);
  EXPECT_EQ(setting.at("before").at("value"), 0);
  EXPECT_EQ(setting.at("after").at("value"), 1);
  EXPECT_EQ(setting.at("code"), 0);
  EXPECT_EQ(setting.at("problem"), "");
}

struct tRefusedSetCase {
  const char* name;
  std::vector<std::string> arguments;
  int exitStatus;
  const char* message;
};

const tRefusedSetCase kRefusedSetCases[] = {
    {"PercentAboveTheRange", {"--set", "10.1.2.3", "fan", "1", "percent", "101"}, 64,
     "halvekmon: --set: percent must be a whole number from 0 to 100, got '101'\n"},
    {"FanBeyondTheChassisFans", {"--set", "10.1.2.3", "fan", "4", "percent", "50"}, 64,
     "halvekmon: 10.1.2.3: no fan 4 (its fans are 1 to 3: Fan 1, Fan 2, Fan 3)\n"},
    {"FanNameTheChassisLacks", {"--set", "10.1.2.3", "fan", "Rear", "percent", "50"}, 64,
     "halvekmon: 10.1.2.3: no fan 'Rear' (its fans are 1 to 3: Fan 1, Fan 2, Fan 3)\n"},
    {"MonitorModule", {"--set", "PXI2Slot9", "fan", "1", "percent", "50"}, 3,
     "halvekmon: PXI2Slot9: its fans are not settable: it is a chassis monitor module (only a Stellaris-managed "
     "chassis's are)\n"},
    {"NameInNoConfiguration", {"--set", "NOSUCHCHASSIS", "fan", "1", "percent", "50"}, 3,
     "halvekmon: NOSUCHCHASSIS: no such resource in the PXI configuration\n"},
};

void PrintTo(const tRefusedSetCase& refusedCase, std::ostream* out) { *out << refusedCase.name; }

class RefusedSetTest : public HalvekmonTest, public ::testing::WithParamInterface<tRefusedSetCase> {};

TEST_P(RefusedSetTest, WritesNothingAndSaysWhy) {
  UseModel(SteadyModel());
  const tToolRun run = RunHalvekmon(GetParam().arguments);
  EXPECT_EQ(run.exitStatus, GetParam().exitStatus);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, ::testing::StartsWith(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Settings, RefusedSetTest, ::testing::ValuesIn(kRefusedSetCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(HalvekmonTest, SetThatTheControllerRefusesNamesTheCodeAndItsLibrary) {
  json model = SteadyModel();
  model["faults"]["QxCmcApi_SetAttributeU32"] = {{{"result", -319007}}};
  UseModel(model);
  const tToolRun run = RunHalvekmon({"--set", "10.1.2.3", "fan", "1", "percent", "30"});
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.err,
            "halvekmon: 10.1.2.3 Fan 1: cannot write setpoint 30 %: error reported by the chassis management "
            "controller library qxcmcapi (-319007)\n");
}

TEST_F(HalvekmonTest, TableSaysWhichChassisHaveSettableFans) {
  UseModel(SteadyModel());
  const std::string table = RunHalvekmon(kSteadyParts).out;
  EXPECT_THAT(table, HasSubstr("\nKind:           PXI Express chassis, Stellaris-managed (fans settable with --set)\n"));
  EXPECT_THAT(table, HasSubstr("\nKind:           chassis monitor module\n"));
}

// ---- The command line ----------------------------------------------------------

TEST(HalvekmonCommandLine, VersionIsTheLibrarysVersion) {
  const tToolRun run = RunHalvekmon({"--version"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "halvekmon, qxhalvek library " QXHALVEK_VERSION_TEXT "\n");
}

TEST(HalvekmonCommandLine, HelpDescribesOptionsAndExitStatuses) {
  const tToolRun run = RunHalvekmon({"--help"});
  EXPECT_EQ(run.exitStatus, 0);
  for (const char* text : {"--network ADDRESS", "--options N", "--format FORMAT", "--watch SECONDS", "--per-cpu",
                           "--set RESOURCE fan FAN percent|setting VALUE", "Exit status: 0", "auto     (0)",
                           "QXHALVEK_REGISTRY", "QXSIM_SYSTEM", "0x40", "0x80", "halvekmon PXIChassis1",
                           "halvekmon 192.168.10.42", "--set PXIChassis2 fan 1 percent"}) {
    EXPECT_THAT(run.out, HasSubstr(text));
  }
}

// Every option that --help names, the environment and the exit statuses are
// in the man page and the README, so that neither falls behind the program.
TEST(HalvekmonCommandLine, ManPageAndReadmeCoverWhatHelpSays) {
  const std::string help = RunHalvekmon({"--help"}).out;
  const std::string manPage = ReadFixture("../../../tools/halvekmon/halvekmon.1");
  const std::string readme = ReadFixture("../../../README.md");
  ASSERT_FALSE(manPage.empty());
  std::vector<std::string> options;
  for (size_t at = help.find("\n  --"); at != std::string::npos; at = help.find("\n  --", at + 1)) {
    const size_t start = at + 3;
    options.push_back(help.substr(start, help.find_first_of(" ,\n", start) - start));
  }
  EXPECT_GE(options.size(), 8u) << help;
  for (const std::string& option : options) {
    std::string roff;  // the man page writes each "-" as "\-"
    for (const char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_THAT(manPage, HasSubstr(roff)) << option;
    EXPECT_THAT(readme, HasSubstr(option)) << option;
  }
  for (const char* text : {"QXHALVEK_REGISTRY", "QXSIM_SYSTEM", "EXIT STATUS", "0x40", "0x80", "64"}) {
    EXPECT_THAT(manPage, HasSubstr(text));
  }
}

struct tUsageCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* message;
};

const tUsageCase kUsageCases[] = {
    {"UnknownOption", {"--colour"}, "--colour"},
    {"UnknownFormat", {"--format", "xml"}, "halvekmon: unknown format 'xml' (table, json, prometheus)\n"},
    {"FormatByNumber", {"--format", "1"}, "halvekmon: unknown format '1' (table, json, prometheus)\n"},
    {"WatchOfZero", {"--watch", "0"}, "halvekmon: --watch: seconds must be a number from 0.1 to 86400, got '0'\n"},
    {"WatchNotANumber", {"--watch", "often"}, "--watch: seconds must be a number from 0.1 to 86400, got 'often'"},
    {"TimeoutTooLong", {"--timeout", "7200"}, "--timeout: seconds must be a number from 0.1 to 3600, got '7200'"},
    {"NegativeOptions", {"--options", "-1"}, "--options: N must be a whole number"},
    {"SetTooShort", {"--set", "PXI1", "fan", "1"}, "--set"},
    {"SetNotAFan", {"--set", "PXI1", "rail", "1", "percent", "5"}, "expected 'fan' after the resource, got 'rail'"},
    {"SetBadQuantity", {"--set", "PXI1", "fan", "1", "speed", "5"}, "expected 'percent' or 'setting'"},
    {"SetFanZero", {"--set", "PXI1", "fan", "0", "percent", "5"}, "fans are counted from 1"},
    {"SetNegativeValue", {"--set", "PXI1", "fan", "1", "percent", "-5"}, "from 0 to 100, got '-5'"},
    {"SetPercentAboveHundred", {"--set", "PXI1", "fan", "1", "percent", "150"}, "from 0 to 100, got '150'"},
    {"SetSettingWithoutMeaning", {"--set", "PXI1", "fan", "1", "setting", "7"},
     "setting must be auto (0), setpoint (1) or full (2), got '7'"},
    {"SetWithWatch", {"--set", "PXI1", "fan", "1", "percent", "5", "--watch", "1"}, "--set goes alone"},
    {"SetWithResources", {"PXI2", "--set", "PXI1", "fan", "1", "percent", "5"}, "--set goes alone"},
    {"ListenNotAnAddress", {"--listen", "nowhere"}, "--listen: expected [ADDRESS]:PORT"},
    {"ListenPortTooLarge", {"--listen", ":65536"}, "--listen: expected [ADDRESS]:PORT"},
    {"ListenBareIpv6", {"--listen", "::1:10121"}, "--listen: expected [ADDRESS]:PORT"},
    {"ListenWithWatch", {"--listen", ":10121", "--watch", "1"}, "--listen goes without"},
    {"OutputWithSet", {"--output", "f.txt", "--set", "PXI1", "fan", "1", "percent", "5"}, "--output goes without --set"},
    {"RangeWithoutCheck", {"--sensor", "Temp*", "--warning", "40"}, "go with --check"},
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
