// --output FILE for a textfile collector, and the time and the JSON Lines of
// the JSON output: the file is written whatever the readings say, and a
// reader never finds it half written while --watch rewrites it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/halvekmon/ExpositionGrammar.h"
#include "tests/halvekmon/SteadyModel.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::chrono::seconds kStartBound(60);

void RailLow(json& model) { model["finder"][0]["attributes"]["0xF001044C"][0] = 11.0; }

const std::vector<std::string> kParts = {"PXI2Slot9", "--network", "10.1.2.3"};

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

TEST(OutputFile, HoldsTheWholeOutputWhateverTheExitStatusSays) {
  json model = SteadyModel();
  RailLow(model);
  SimulatedSystem system(model.dump());
  TemporaryFolder folder;
  const std::string file = folder.File("halvek.prom");
  const tToolRun written = RunHalvekmon(With(kParts, {"--format", "prometheus", "--output", file}));
  EXPECT_EQ(written.exitStatus, 2);
  EXPECT_EQ(written.out, "");
  const tToolRun shown = RunHalvekmon(With(kParts, {"--format", "prometheus"}));
  EXPECT_EQ(ReadWholeFile(file), shown.out);
  EXPECT_THAT(ReadWholeFile(file), HasSubstr("halvek_sensor_status{resource=\"PXI2Slot9\",sensor=\"12V Backplane\"} 2\n"));
  // Written again over the old one, and no temporary file stays behind.
  EXPECT_EQ(RunHalvekmon(With(kParts, {"--output", file})).exitStatus, 2);
  EXPECT_THAT(ReadWholeFile(file), HasSubstr("PXI2Slot9\n"));
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"halvek.prom"});
}

TEST(OutputFile, AFolderThatIsNotThereIsReported) {
  SimulatedSystem system(SteadyModel().dump());
  TemporaryFolder folder;
  const tToolRun run = RunHalvekmon(With(kParts, {"--output", folder.File("missing/halvek.prom")}));
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_THAT(run.err, HasSubstr("halvekmon: cannot write " + folder.File("missing/halvek.prom") + ": "));
}

// The file's text, or nothing when it cannot be opened at this moment: on
// Windows a reader may find the file locked while it is being replaced, and
// tries again; what it must never find is half of one.
std::optional<std::string> ReadIfThere(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The last sample of a whole exposition of the steady parts.
constexpr char kLastSample[] = "halvek_sensor_status{resource=\"10.1.2.3\",sensor=\"Fan 3\"} 0\n";

TEST(OutputFile, WatchRewritesItAndNoReaderSeesItHalfWritten) {
  json model = SteadyModel();
  SimulatedSystem system(model.dump());
  TemporaryFolder folder;
  const std::string file = folder.File("halvek.prom");
  tBackgroundProcess monitor(HalvekmonPath(),
                             With(kParts, {"--format", "prometheus", "--watch", "0.1", "--output", file}));
  const auto until = std::chrono::steady_clock::now() + kStartBound;
  int wholeReads = 0;
  bool changeSeen = false;
  while (std::chrono::steady_clock::now() < until && !(changeSeen && wholeReads >= 200)) {
    const std::optional<std::string> read = ReadIfThere(file);
    if (!read) {  // not written yet, or being replaced
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    const std::string& text = *read;
    ASSERT_THAT(ExpositionProblems(text), IsEmpty()) << text;
    ASSERT_TRUE(text.size() >= sizeof kLastSample && text.compare(text.size() - (sizeof kLastSample - 1),
                                                                  std::string::npos, kLastSample) == 0)
        << text;
    if (++wholeReads == 20) {
      model["cmc"][0]["attributes"]["0x40100002"][0] = 36.25;
      ReplaceTextFile(system.ModelPath(), model.dump());
    }
    changeSeen = changeSeen ||
                 text.find("halvek_temperature_celsius{resource=\"10.1.2.3\",sensor=\"Intake\"} 36.25\n") !=
                     std::string::npos;
  }
  EXPECT_TRUE(changeSeen) << "the file was not rewritten with the changed reading";
  EXPECT_GE(wholeReads, 200);
  EXPECT_TRUE(monitor.Running()) << monitor.Err();
  monitor.Terminate();
}

// "2026-03-01T12:00:05.250Z" as Unix seconds.
double Rfc3339Seconds(const std::string& text) {
  std::tm utc = {};
  int milliseconds = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                  &utc.tm_min, &utc.tm_sec, &milliseconds) != 7 ||
      text.size() != 24) {
    return -1;
  }
  // Days from the civil date, without the local time zone of mktime.
  const int year = utc.tm_year - (utc.tm_mon <= 2 ? 1 : 0);
  const int era = year / 400;
  const int yearOfEra = year - era * 400;
  const int dayOfYear = (153 * (utc.tm_mon + (utc.tm_mon > 2 ? -3 : 9)) + 2) / 5 + utc.tm_mday - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const double days = era * 146097.0 + dayOfEra - 719468.0;
  return days * 86400.0 + utc.tm_hour * 3600.0 + utc.tm_min * 60.0 + utc.tm_sec + milliseconds / 1000.0;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(JsonOutput, CarriesTheTimeOfTheReadingInBothForms) {
  SimulatedSystem system(SteadyModel().dump());
  const double before = Now();
  const tToolRun run = RunHalvekmon(With(kParts, {"--format", "json"}));
  const double after = Now();
  const json document = json::parse(run.out);
  const double unixSeconds = document.at("unix_seconds").get<double>();
  EXPECT_GE(unixSeconds, before - 1);
  EXPECT_LE(unixSeconds, after + 1);
  EXPECT_NEAR(Rfc3339Seconds(document.at("time")), unixSeconds, 0.0015) << document.at("time");
}

TEST(JsonOutput, WatchWritesOneCompactDocumentALine) {
  SimulatedSystem system(SteadyModel().dump());
  tBackgroundProcess monitor(HalvekmonPath(), With(kParts, {"--format", "json", "--watch", "0.1"}));
  const auto until = std::chrono::steady_clock::now() + kStartBound;
  std::vector<std::string> lines;
  while (std::chrono::steady_clock::now() < until) {
    std::istringstream out(monitor.Out());
    lines.clear();
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    if (lines.size() >= 4) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  monitor.Terminate();
  ASSERT_GE(lines.size(), 4u) << monitor.Out();
  double previous = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {  // the last line may be cut short by the end
    const json document = json::parse(lines[i]);
    EXPECT_EQ(document.at("parts").size(), 2u);
    EXPECT_GT(document.at("unix_seconds").get<double>(), previous);
    previous = document.at("unix_seconds").get<double>();
  }
}

}  // namespace
}  // namespace qxtest
