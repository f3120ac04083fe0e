// Readings beyond what a part usually gives, in every output form: a value
// too large for a short buffer is written whole, and a part that reports more
// readings than halvekmon shows is said to, as a warning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/halvekmon/SteadyModel.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

const std::vector<std::string> kNetworkChassis = {"--network", "10.1.2.3"};

// The text between `before` and the next `after` in `text`.
std::string Between(const std::string& text, const std::string& before, const std::string& after) {
  const size_t start = text.find(before);
  if (start == std::string::npos) return "<no " + before + ">";
  const size_t from = start + before.size();
  const size_t end = text.find(after, from);
  return end == std::string::npos ? "<no " + after + ">" : text.substr(from, end - from);
}

// True when the whole text is a number that reads back as `expected`.
bool IsWhole(const std::string& text, double expected) {
  const char* start = text.c_str() + (text.rfind('+', 0) == 0 ? 1 : 0);
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  return end != start && *end == '\0' && value == expected;
}

// The network chassis's exhaust at 1e308 degrees: far above its threshold.
json ExhaustAt1e308() {
  json model = SteadyModel();
  model["cmc"][0]["attributes"]["0x40100002"][1] = 1e308;
  return model;
}

TEST(LargeReadings, AValueOf1e308IsWrittenWholeInEveryForm) {
  SimulatedSystem system(ExhaustAt1e308().dump());

  const tToolRun table = RunHalvekmon(kNetworkChassis);
  EXPECT_EQ(table.exitStatus, 2) << table.err;
  const std::string row = Between(table.out, "\nExhaust:", "\n");
  const std::string shown = row.substr(row.find_first_not_of(' '), row.find(" °C") - row.find_first_not_of(' '));
  EXPECT_TRUE(IsWhole(shown, 1e308)) << row;
  EXPECT_EQ(shown.find('e'), std::string::npos) << "fixed decimals, as the other rows: " << row;

  const tToolRun check = RunHalvekmon(With(kNetworkChassis, {"--check"}));
  EXPECT_EQ(check.exitStatus, 2) << check.err;
  EXPECT_TRUE(IsWhole(Between(check.out, "10.1.2.3 Exhaust ", " C above 80.0 C"), 1e308)) << check.out;
  const std::string performance = Between(check.out, "'10.1.2.3 Exhaust'=", "C;;5:80;;");
  EXPECT_TRUE(IsWhole(performance, 1e308)) << check.out;
  EXPECT_EQ(performance.find('e'), std::string::npos) << "performance data has no exponent: " << check.out;

  const json document = json::parse(RunHalvekmon(With(kNetworkChassis, {"--format", "json"})).out);
  EXPECT_EQ(document["parts"][0]["readings"][5].at("name"), "Exhaust");
  EXPECT_EQ(document["parts"][0]["readings"][5].at("value").get<double>(), 1e308);

  const std::string exposition = RunHalvekmon(With(kNetworkChassis, {"--format", "prometheus"})).out;
  EXPECT_THAT(exposition, HasSubstr("\nhalvek_temperature_celsius{resource=\"10.1.2.3\",sensor=\"Exhaust\"} 1e+308\n"));
}

// 10,000 fans, every one of them readable: halvekmon shows the first 1,024.
json TenThousandFans() {
  json model = SteadyModel();
  json& attributes = model["cmc"][0]["attributes"];
  attributes["0x20000200"] = 10000;
  // A single value answers every fan.
  for (const char* perFan : {"0x20100202", "0x20000211", "0x20100204", "0x20100217", "0x2010020D"}) {
    attributes[perFan] = attributes[perFan][0];
  }
  json names = json::array();
  for (int fan = 1; fan <= 10000; ++fan) names.push_back("Fan " + std::to_string(fan));
  attributes["0x10100201"] = names;
  return model;
}

TEST(LargeReadings, MoreFansThanShownAreSaidAsAWarningInEveryForm) {
  SimulatedSystem system(TenThousandFans().dump());

  const tToolRun run = RunHalvekmon(With(kNetworkChassis, {"--format", "json"}));
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const json document = json::parse(run.out);
  const json& part = document["parts"][0];
  size_t fans = 0;
  for (const json& reading : part.at("readings")) fans += reading.at("group") == "fan" ? 1 : 0;
  EXPECT_EQ(fans, 1024u);
  EXPECT_EQ(part.value("readings_not_shown", json()),
            json::parse(R"([{"group": "fan", "reported": 10000, "shown": 1024}])"));
  EXPECT_EQ(document.at("exit_status"), 1);

  const tToolRun table = RunHalvekmon(kNetworkChassis);
  EXPECT_EQ(table.exitStatus, 1);
  EXPECT_THAT(table.out, HasSubstr("\nfan count:      10000  warning: only the first 1024 are shown\n"));

  const tToolRun check = RunHalvekmon(With(kNetworkChassis, {"--check"}));
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_THAT(check.out, ::testing::StartsWith("HALVEK WARNING - 10.1.2.3 fans: 10000 reported, only the first "
                                               "1024 shown |"));

  const tToolRun exposition = RunHalvekmon(With(kNetworkChassis, {"--format", "prometheus"}));
  EXPECT_THAT(exposition.out,
              HasSubstr("\nhalvek_group_readings_not_shown{resource=\"10.1.2.3\",group=\"fan\"} 8976\n"));
}

}  // namespace
}  // namespace qxtest
