// One look decides what is up and what is down as the long-running modes do:
// a part none of whose readings answer is down in every format, and a
// reading or group that cannot be named never shows up under a name the part
// did not give it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "tests/halvekmon/SteadyModel.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

const std::vector<std::string> kNetworkChassis = {"--network", "10.1.2.3"};

std::set<std::string> SensorLabels(const std::string& exposition) {
  std::set<std::string> sensors;
  const std::regex sensor("sensor=\"([^\"]*)\"");
  for (auto match = std::sregex_iterator(exposition.begin(), exposition.end(), sensor); match != std::sregex_iterator();
       ++match) {
    sensors.insert((*match)[1]);
  }
  return sensors;
}

// The network chassis opens, then every reading fails: it is down, with the
// code and its library, and nothing was read.
TEST(PartState, APartWhoseReadingsAllFailIsDownInEveryFormat) {
  json model = SteadyModel();
  for (const char* entryPoint :
       {"QxCmcApi_GetAttributeString", "QxCmcApi_GetAttributeD64", "QxCmcApi_GetAttributeU32"}) {
    model["faults"][entryPoint] = {{{"result", -4711}}};
  }
  SimulatedSystem system(model.dump());
  const std::string why =
      "none of its readings could be read: error reported by the chassis management controller library qxcmcapi "
      "(-4711)";

  const tToolRun table = RunHalvekmon(kNetworkChassis);
  EXPECT_EQ(table.exitStatus, 3);
  EXPECT_EQ(table.out, "10.1.2.3\nDown: " + why + "\n");
  EXPECT_EQ(table.err, "halvekmon: 10.1.2.3: " + why + "\n");

  const json part = json::parse(RunHalvekmon(With(kNetworkChassis, {"--format", "json"})).out).at("parts").at(0);
  EXPECT_EQ(part.at("state"), "down");
  EXPECT_EQ(part.at("up"), false);
  EXPECT_EQ(part.at("code"), -4711);
  EXPECT_EQ(part.at("library"), "the chassis management controller library qxcmcapi");
  EXPECT_TRUE(part.at("readings").empty());

  const std::string exposition = RunHalvekmon(With(kNetworkChassis, {"--format", "prometheus"})).out;
  EXPECT_THAT(exposition, HasSubstr("\nhalvek_up{resource=\"10.1.2.3\"} 0\n"));
  EXPECT_THAT(SensorLabels(exposition), ::testing::IsEmpty()) << exposition;
}

// The fan count and the temperature names cannot be read: the fans are a
// group failure of their own, and the temperatures have no series until
// they have names; their values are still shown where a name is not needed.
TEST(PartState, GroupsAndReadingsWithoutNamesGetNoSensorLabel) {
  json model = SteadyModel();
  model["faults"]["QxCmcApi_GetAttributeU32"] = {{{"result", -4711}, {"attribute", "0x20000200"}}};
  model["faults"]["QxCmcApi_GetAttributeString"] = {{{"result", -4711}, {"attribute", "0x10100001"}}};
  SimulatedSystem system(model.dump());

  const std::string exposition = RunHalvekmon(With(kNetworkChassis, {"--format", "prometheus"})).out;
  EXPECT_EQ(SensorLabels(exposition), (std::set<std::string>{"12V", "-12V", "5V", "3.3V"})) << exposition;
  EXPECT_THAT(exposition, HasSubstr("\nhalvek_group_read_errors{resource=\"10.1.2.3\",group=\"temperature\"} 2\n"
                                    "halvek_group_read_errors{resource=\"10.1.2.3\",group=\"fan\"} 1\n"));
  EXPECT_THAT(exposition, HasSubstr("\nhalvek_up{resource=\"10.1.2.3\"} 1\n"));

  const json part = json::parse(RunHalvekmon(With(kNetworkChassis, {"--format", "json"})).out).at("parts").at(0);
  EXPECT_EQ(part.at("state"), "up");
  const json& intake = part.at("readings").at(4);
  EXPECT_TRUE(intake.at("name").is_null()) << intake.dump();
  EXPECT_EQ(intake.at("name_error").at("code"), -4711);
  EXPECT_EQ(intake.at("value"), 31.0);
  EXPECT_EQ(part.at("group_errors"), json::parse(R"([{"group": "fan", "code": -4711,
      "text": "error reported by the chassis management controller library qxcmcapi"}])"));

  const std::string table = RunHalvekmon(kNetworkChassis).out;
  EXPECT_THAT(table, HasSubstr("\nfan count:      n/a  unreadable: error reported by the chassis management controller "
                               "library qxcmcapi (-4711)\n"));
  EXPECT_THAT(table, HasSubstr("ok; name unreadable: error reported by the chassis management controller library "
                               "qxcmcapi (-4711)\n"));
}

}  // namespace
}  // namespace qxtest
