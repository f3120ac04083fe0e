// halvekmon --check as the Monitoring Plugins guidelines want a plugin to
// behave: every usage error is one UNKNOWN line on standard output with exit
// status 3, the standard short options work, a --sensor pattern that selects
// nothing is UNKNOWN, and no name from the hardware can start the
// performance data early.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "source/Version.h"
#include "tests/halvekmon/SteadyModel.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::vector<std::string> Check(std::vector<std::string> more) {
  std::vector<std::string> arguments = {"--network", "10.1.2.3", "--check"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// Counts newline characters, so 1 means the output has exactly one line end; a last line without
// one is not counted.
size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// ---- Usage errors -------------------------------------------------------------

struct tUsageCase {
  // Becomes the suffix of the test's name, so it has to be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  std::vector<std::string> arguments;
  const char* message;  // what the UNKNOWN line says
};

// The messages are matched as substrings, so an entry may quote just the telling part.
// FormatIsIgnored and PerCpuIsIgnored expect status 3 like the rest: the option is refused, not
// silently dropped.
const tUsageCase kPluginUsageCases[] = {
    {"TimeoutOutOfRange", Check({"-t", "0"}), "--timeout: seconds must be a number from 0.1 to 3600, got '0'"},
    {"TimeoutNotANumber", Check({"--timeout", "soon"}), "got 'soon'"},
    {"CriticalNotARange", Check({"--sensor", "Exhaust", "--critical", "abc"}), "--critical: 'abc' is not a range"},
    {"WarningBackwards", Check({"--sensor", "Exhaust", "-w", "20:10"}), "--warning: '20:10' is not a range"},
    {"RangeWithoutSensor", Check({"-c", "40"}), "need --sensor"},
    {"EmptyPattern", Check({"--sensor", "", "--critical", "1"}), "--sensor: the pattern is empty"},
    {"UnknownOption", Check({"--colour"}), "--colour"},
    {"MissingValue", Check({"--critical"}), "--critical"},
    {"FormatIsIgnored", Check({"--format", "json"}), "--check does not go with --format"},
    {"PerCpuIsIgnored", Check({"--per-cpu"}), "--check does not go with --per-cpu"},
    {"WithWatch", Check({"--watch", "5"}), "--check goes without"},
    {"WithOutput", Check({"--output", "f.txt"}), "--check goes without"},
    {"WithListen", Check({"--listen", ":10121"}), "--listen goes without"},
    {"WithSet", Check({"--set", "10.1.2.3", "fan", "1", "percent", "5"}), "--check goes without"},
    {"BadOpenOptions", Check({"--options", "-1"}), "--options: N must be a whole number"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// tUsageCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const tUsageCase& usageCase, std::ostream* out) { *out << usageCase.name; }

class PluginUsageTest : public ::testing::TestWithParam<tUsageCase> {};

TEST_P(PluginUsageTest, IsOneUnknownLineAndThree) {
  const tToolRun run = RunHalvekmon(GetParam().arguments);
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_THAT(run.out, StartsWith("HALVEK UNKNOWN - "));
  EXPECT_THAT(run.out, HasSubstr(GetParam().message));
  EXPECT_EQ(Lines(run.out), 1u) << run.out;
  // A '|' begins the performance data, and a run refused for its arguments has measured nothing.
  EXPECT_EQ(run.out.find('|'), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Arguments, PluginUsageTest, ::testing::ValuesIn(kPluginUsageCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Outside --check the same mistakes stay usage errors of a command.
TEST(PluginOptions, OutsideCheckAUsageErrorIsStillSixtyFour) {
  const tToolRun run = RunHalvekmon({"--network", "10.1.2.3", "-v"});
  EXPECT_EQ(run.exitStatus, 64);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr("-v goes with --check"));
}

// ---- The standard options --------------------------------------------------------

TEST(PluginOptions, ShortOptionsAreTheLongOnes) {
  json model = SteadyModel();
  SimulatedSystem system(model.dump());
  const tToolRun longForm = RunHalvekmon(Check({"--sensor", "Exhaust", "--warning", "40", "--critical", "45",
                                                "--timeout", "5"}));
  const tToolRun shortForm = RunHalvekmon(Check({"--sensor", "Exhaust", "-w", "40", "-c", "45", "-t", "5"}));
  // The steady model's Exhaust reads 42.5: above 40, so a warning, but not above 45, so not
  // critical. Status 1 shows that both thresholds took effect; otherwise two equal error messages
  // would satisfy the comparisons below.
  EXPECT_EQ(longForm.exitStatus, 1) << longForm.out;
  EXPECT_EQ(shortForm.exitStatus, longForm.exitStatus);
  EXPECT_EQ(shortForm.out, longForm.out);
}

// Status 0 means OK to a monitoring system, so a service set up with one of these options by
// mistake would show as healthy for good.
TEST(PluginOptions, HelpAndVersionNeverLookOk) {
  const tToolRun version = RunHalvekmon({"--check", "-V"});
  EXPECT_EQ(version.exitStatus, 3);
  EXPECT_THAT(version.out, HasSubstr(QXHALVEK_VERSION_TEXT));
  EXPECT_EQ(RunHalvekmon({"--check", "--version"}).exitStatus, 3);
  const tToolRun help = RunHalvekmon({"--check", "-h"});
  EXPECT_EQ(help.exitStatus, 3);
  // The comma pins the short form: a bare "-v" would also be found inside "--version", and "-t"
  // inside "--timeout".
  for (const char* option : {"-t,", "-w,", "-c,", "-v,", "-V,", "-h,"}) EXPECT_THAT(help.out, HasSubstr(option));
  // Outside --check, help and version are a command's: 0.
  EXPECT_EQ(RunHalvekmon({"-V"}).exitStatus, 0);
  EXPECT_EQ(RunHalvekmon({"-h"}).exitStatus, 0);
}

// Element 0 of this attribute is Intake, element 1 Exhaust. 85.0 is above Exhaust's own upper
// limit of 80, so the check is critical without any threshold option.
void ExhaustTooHot(json& model) { model["cmc"][0]["attributes"]["0x40100002"][1] = 85.0; }
void RailsOut(json& model) {
  ExhaustTooHot(model);
  // Puts the 12V, -12V, 5V and 3.3V readings out of limits. With Exhaust that makes five problems,
  // enough for the quiet line to cut its list short.
  model["cmc"][0]["attributes"]["0x40500102"] = {13.05, -10.98, 6.01, 4.31};
}

// Level 0 names the worst three; -v every problem on the one line; -vv adds
// lines that say how the check was made; -vvv every reading.
TEST(PluginOptions, VerbosityAddsWhatTheGuidelinesSay) {
  json model = SteadyModel();
  RailsOut(model);
  SimulatedSystem system(model.dump());
  const tToolRun quiet = RunHalvekmon(Check({}));
  const tToolRun one = RunHalvekmon(Check({"-v"}));
  const tToolRun two = RunHalvekmon(Check({"-vv"}));
  const tToolRun three = RunHalvekmon(Check({"-v", "-v", "-v"}));
  // One level beyond the highest; it has to give the same output as -vvv, not an error.
  const tToolRun more = RunHalvekmon(Check({"-vvvv"}));
  for (const tToolRun* run : {&quiet, &one, &two, &three, &more}) {
    EXPECT_EQ(run->exitStatus, 2) << run->out;
    EXPECT_EQ(run->err, "");
  }
  // Five problems less the three named leaves 2. The '|' right after it shows that the count
  // closes the text before the performance data.
  EXPECT_THAT(quiet.out, HasSubstr(", and 2 more |"));
  EXPECT_EQ(Lines(quiet.out), 1u);
  EXPECT_EQ(Lines(one.out), 1u);
  EXPECT_EQ(one.out.find("more"), std::string::npos) << one.out;
  for (const char* problem : {"10.1.2.3 12V ", "10.1.2.3 -12V ", "10.1.2.3 5V ", "10.1.2.3 3.3V ", "10.1.2.3 Exhaust "}) {
    // Searches only the text before the performance data, whose labels carry sensor names too. The
    // full prefix keeps "12V" from being found in "-12V".
    EXPECT_THAT(one.out.substr(0, one.out.find(" |")), HasSubstr(problem));
  }
  // The first line stays the same from -v on; the lines after it add.
  const std::string firstLine = one.out.substr(0, one.out.find('\n') + 1);
  // firstLine includes its newline, so a first line that merely starts the same and then runs on
  // would fail.
  EXPECT_THAT(two.out, StartsWith(firstLine));
  EXPECT_GT(Lines(two.out), 1u);
  EXPECT_THAT(two.out, HasSubstr("qxhalvek library " QXHALVEK_VERSION_TEXT));
  EXPECT_THAT(two.out, HasSubstr("10.1.2.3: open options 0x80"));
  EXPECT_THAT(three.out, StartsWith(two.out));
  // Intake is within its limits, so it appears here only because this level lists good readings as
  // well.
  EXPECT_THAT(three.out, HasSubstr("\n10.1.2.3 Intake: 31.0 C, limits 5:70, ok\n"));
  EXPECT_EQ(more.out, three.out);
}

// ---- Patterns and names -----------------------------------------------------------

TEST(PluginOptions, APatternThatSelectsNothingIsUnknownAndNamed) {
  json model = SteadyModel();
  ExhaustTooHot(model);
  SimulatedSystem system(model.dump());
  // "Exhuast" is misspelt on purpose, while Intake does match. UNKNOWN has to win over two
  // critical readings: Exhaust at 85, and Intake at 31, outside the range 0 to 1.
  const tToolRun run = RunHalvekmon(Check({"--sensor", "Exhuast", "--sensor", "Intake", "--critical", "1"}));
  EXPECT_EQ(run.exitStatus, 3) << run.out;
  EXPECT_THAT(run.out, StartsWith("HALVEK UNKNOWN - --sensor 'Exhuast' matches no reading"));
  // What was read is still said, and measured.
  EXPECT_THAT(run.out, HasSubstr("10.1.2.3 Exhaust 85.0 C above 80.0 C"));
  // The fields after the value are warning, critical, minimum and maximum. No -w was given, so the
  // first is empty, and the 1 from --critical stands in place of the limits 5:70.
  EXPECT_THAT(run.out, HasSubstr("'10.1.2.3 Intake'=31C;;1;;"));
}

TEST(PluginOptions, NamesCannotStartThePerformanceDataOrBreakALabel) {
  json model = SteadyModel();
  ExhaustTooHot(model);
  // Both names hold a '|', and Exhaust also a '=', which separates a label from its value in the
  // performance data.
  model["cmc"][0]["attributes"]["0x10100001"] = {"Intake|2", "Exhaust=B|top"};
  SimulatedSystem system(model.dump());
  // The third set puts the '|' in a pattern that matches nothing, because the message quotes the
  // pattern back. The last adds the further lines of -vvv.
  for (const std::vector<std::string>& arguments :
       {Check({}), Check({"--sensor", "Intake|2", "-w", "20"}), Check({"--sensor", "nothing|here", "-c", "1"}),
        Check({"-vvv"})}) {
    const tToolRun run = RunHalvekmon(arguments);
    SCOPED_TRACE(arguments.back());
    const std::string firstLine = run.out.substr(0, run.out.find('\n'));
    EXPECT_EQ(std::count(firstLine.begin(), firstLine.end(), '|'), 1) << firstLine;
    const std::string rest = run.out.substr(firstLine.size());
    // A '|' in the later lines would also start performance data, so none is allowed there.
    EXPECT_EQ(rest.find('|'), std::string::npos) << rest;
  }
  // The pattern is given with the name as the hardware has it, '|' included, and still selects the
  // sensor that the output shows as "Intake/2".
  const tToolRun run = RunHalvekmon(Check({"--sensor", "Intake|2", "-w", "20"}));
  // Intake at 31 is above 20, only a warning; the critical status comes from Exhaust, which no
  // pattern selects.
  EXPECT_EQ(run.exitStatus, 2) << run.out;
  EXPECT_THAT(run.out, StartsWith("HALVEK CRITICAL - 10.1.2.3 Exhaust=B/top 85.0 C above 80.0 C"));
  // With only -w given, the critical field keeps the sensor's own limits, 5:70.
  EXPECT_THAT(run.out, HasSubstr(" '10.1.2.3 Intake/2'=31C;20;5:70;;"));
  // The label loses its '=' as well as its '|', while the status text above keeps "Exhaust=B/top",
  // where '=' does no harm.
  EXPECT_THAT(run.out, HasSubstr(" '10.1.2.3 Exhaust_B/top'=85C;;5:80;;"));
}

}  // namespace
}  // namespace qxtest
