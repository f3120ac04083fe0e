// What halvekmon does with its standard output, as the tools it is used with
// expect: a reader that goes away ends it quietly, a write that fails is said
// and ends it with 3, each look of --watch to a file or a pipe starts with its
// time, and "--output -" is standard output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/halvekmon/MonitorProcess.h"
#include "tests/halvekmon/SteadyModel.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr milliseconds kStartBound(60000);

std::vector<std::string> Steady(std::vector<std::string> more) {
  std::vector<std::string> arguments = {"--network", "10.1.2.3"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// ---- A reader that goes away ------------------------------------------------

struct tFormatCase {
  const char* name;
  std::vector<std::string> arguments;
};

const tFormatCase kWatchFormats[] = {
    {"Table", {}},
    {"Json", {"--format", "json"}},
    {"Prometheus", {"--format", "prometheus"}},
};

void PrintTo(const tFormatCase& formatCase, std::ostream* out) { *out << formatCase.name; }

class ClosedPipeTest : public ::testing::TestWithParam<tFormatCase> {};

// As `halvekmon --watch 30 | head -2`: the monitor ends within a second of
// its reader, on Linux while it waits for the next look.
TEST_P(ClosedPipeTest, WatchEndsQuietlySoonAfterItsReader) {
  SimulatedSystem system(SteadyModel().dump());
#ifdef _WIN32
  // Windows tells a writer of the closed pipe only at its next write.
  const std::string seconds = "0.2";
  const milliseconds bound(5000);
#else
  const std::string seconds = "30";
  const milliseconds bound(1000);
#endif
  std::vector<std::string> arguments = Steady({"--watch", seconds});
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  tMonitorProcess monitor(arguments, eStandardOutput::kPipe);
  std::string line;
  for (int lines = 0; lines < 2; ++lines) ASSERT_TRUE(monitor.NextLine(line, kStartBound)) << monitor.Err();
  monitor.CloseOutput();
  EXPECT_EQ(monitor.WaitForExit(bound), ClosedPipeExitStatus());
  EXPECT_EQ(monitor.Err(), "");
}

INSTANTIATE_TEST_SUITE_P(Formats, ClosedPipeTest, ::testing::ValuesIn(kWatchFormats),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Every mode that writes to standard output, once.
const tFormatCase kOneShotModes[] = {
    {"Table", Steady({})},
    {"Json", Steady({"--format", "json"})},
    {"Check", Steady({"--check"})},
    {"Set", {"--set", "10.1.2.3", "fan", "1", "percent", "60"}},
    {"SetInJson", {"--set", "10.1.2.3", "fan", "1", "percent", "60", "--format", "json"}},
    {"Help", {"--help"}},
    {"Version", {"--version"}},
};

class NoReaderTest : public ::testing::TestWithParam<tFormatCase> {};

TEST_P(NoReaderTest, EndsQuietly) {
  SimulatedSystem system(SteadyModel().dump());
  tMonitorProcess monitor(GetParam().arguments, eStandardOutput::kClosedPipe);
  EXPECT_EQ(monitor.WaitForExit(kStartBound), ClosedPipeExitStatus());
  EXPECT_EQ(monitor.Err(), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, NoReaderTest, ::testing::ValuesIn(kOneShotModes),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// ---- A write that fails -----------------------------------------------------

class UnwritableTest : public ::testing::TestWithParam<tFormatCase> {};

// As `halvekmon > /dev/full`: said on standard error, and exit status 3
// whatever the readings say.
TEST_P(UnwritableTest, IsSaidAndEndsWithThree) {
  SimulatedSystem system(SteadyModel().dump());
  tMonitorProcess monitor(GetParam().arguments, eStandardOutput::kUnwritable);
  EXPECT_EQ(monitor.WaitForExit(kStartBound), 3);
  EXPECT_THAT(monitor.Err(), StartsWith("halvekmon: cannot write standard output: "));
#ifndef _WIN32
  EXPECT_THAT(monitor.Err(), HasSubstr("No space left on device"));
#endif
  EXPECT_EQ(monitor.Err().find('\n'), monitor.Err().size() - 1) << monitor.Err();
}

const tFormatCase kUnwritableModes[] = {
    {"Table", Steady({})},
    {"Json", Steady({"--format", "json"})},
    {"Check", Steady({"--check"})},
    {"Set", {"--set", "10.1.2.3", "fan", "1", "percent", "60"}},
    {"Help", {"--help"}},
    {"Watch", Steady({"--watch", "0.1", "--format", "json"})},
};

INSTANTIATE_TEST_SUITE_P(Modes, UnwritableTest, ::testing::ValuesIn(kUnwritableModes),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// ---- The time of each look ---------------------------------------------------

// "2026-03-01T12:00:05+01:00" (or with "Z") as Unix seconds; -1 when it is not
// such a time.
double Rfc3339Seconds(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, offsetHours = 0, offsetMinutes = 0;
  char sign = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) !=
          6 ||
      used != 19) {
    return -1;
  }
  const std::string zone = text.substr(19);
  if (zone != "Z") {
    if (zone.size() != 6 || std::sscanf(zone.c_str(), "%c%2d:%2d", &sign, &offsetHours, &offsetMinutes) != 3 ||
        (sign != '+' && sign != '-')) {
      return -1;
    }
  }
  const int shiftedYear = year - (month <= 2 ? 1 : 0);
  const int era = shiftedYear / 400;
  const int yearOfEra = shiftedYear - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const double days = era * 146097.0 + dayOfEra - 719468.0;
  const double offset = (sign == '-' ? -1 : 1) * (offsetHours * 3600.0 + offsetMinutes * 60.0);
  return days * 86400.0 + hour * 3600.0 + minute * 60.0 + second - offset;
}

double Now() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

struct tTimeLineCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* prefix;  // what stands before the time on its line
};

const tTimeLineCase kTimeLineCases[] = {
    {"Table", {}, ""},
    {"Prometheus", {"--format", "prometheus"}, "# "},
    {"TableToOutputDash", {"--output", "-"}, ""},
};

void PrintTo(const tTimeLineCase& timeLineCase, std::ostream* out) { *out << timeLineCase.name; }

class WatchTimeLineTest : public ::testing::TestWithParam<tTimeLineCase> {};

TEST_P(WatchTimeLineTest, EachLookStartsWithItsTime) {
  SimulatedSystem system(SteadyModel().dump());
  std::vector<std::string> arguments = Steady({"--watch", "0.1"});
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const double before = Now();
  tMonitorProcess monitor(arguments, eStandardOutput::kPipe);
  std::vector<std::string> lines;
  int looks = 0;
  std::string line;
  while (looks < 3 && monitor.NextLine(line, kStartBound)) {
    lines.push_back(line);
    if (line.find("10.1.2.3") == 0) ++looks;  // the part's first line in the table
    if (line.find("halvek_up{") == 0) ++looks;
  }
  const double after = Now();
  ASSERT_EQ(looks, 3) << monitor.Err();
  const std::string prefix = GetParam().prefix;
  // The first line is a time, and each part's block comes after one.
  ASSERT_THAT(lines.front(), StartsWith(prefix));
  int times = 0;
  double previous = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const double seconds = lines[i].compare(0, prefix.size(), prefix) == 0
                               ? Rfc3339Seconds(lines[i].substr(prefix.size()))
                               : -1;
    if (seconds < 0) continue;
    ++times;
    EXPECT_GE(seconds, std::floor(before) - 1) << lines[i];
    EXPECT_LE(seconds, after + 1) << lines[i];
    EXPECT_GE(seconds, previous) << lines[i];
    previous = seconds;
    if (i > 0 && prefix.empty()) {
      EXPECT_EQ(lines[i - 1], "") << "looks are kept apart by a blank line";
    }
  }
  EXPECT_EQ(times, 3);
}

INSTANTIATE_TEST_SUITE_P(Formats, WatchTimeLineTest, ::testing::ValuesIn(kTimeLineCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// ---- --output - -------------------------------------------------------------

TEST(OutputDash, IsStandardOutputAndNoFile) {
  SimulatedSystem system(SteadyModel().dump());
  std::filesystem::remove("-");  // as a monitor that made one left it
  const tToolRun plain = RunHalvekmon(Steady({"--format", "prometheus"}));
  const tToolRun dashed = RunHalvekmon(Steady({"--format", "prometheus", "--output", "-"}));
  EXPECT_EQ(dashed.exitStatus, plain.exitStatus);
  EXPECT_EQ(dashed.out, plain.out);
  EXPECT_EQ(dashed.err, "");
  EXPECT_FALSE(std::filesystem::exists("-"));
}

TEST(OutputDash, GoesWithoutListenAsAnyOutputDoes) {
  const tToolRun run = RunHalvekmon({"--listen", ":10121", "--output", "-"});
  EXPECT_EQ(run.exitStatus, 64);
  EXPECT_THAT(run.err, HasSubstr("--listen goes without"));
}

}  // namespace
}  // namespace qxtest
