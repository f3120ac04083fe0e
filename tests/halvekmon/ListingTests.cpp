// The configured parts as halvekmon lists them through the PXI configuration
// library, when that library answers a call with "buffer too small" and the
// size it reports back is no larger than the one it was given.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/halvekmon/SteadyModel.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {
namespace {

using nlohmann::json;

struct tShortBufferCase {
  const char* name;
  const char* entryPoint;
  json rule;
};

// One round of the configuration library's own "buffer too small" answer, with
// the true count or size written back: the monitor asks again with what the
// library reported, as the library does.
const tShortBufferCase kShortBufferCases[] = {
    {"ChassisList", "QxPxiCfgApi_GetComponentList", {{"result", -313032}, {"kind", 2}, {"times", 1}}},
    {"ModuleList", "QxPxiCfgApi_GetComponentList", {{"result", -313032}, {"kind", 512}, {"times", 2}}},
    {"ResourceName", "QxPxiCfgApi_GetAttribute", {{"result", -313032}, {"attribute", 274}, {"times", 1}}},
};

void PrintTo(const tShortBufferCase& shortBuffer, std::ostream* out) { *out << shortBuffer.name; }

class ConfiguredListingTest : public ::testing::TestWithParam<tShortBufferCase> {};

TEST_P(ConfiguredListingTest, AShortBufferRoundLosesNoPart) {
  json model = SteadyModel();
  model["faults"][GetParam().entryPoint] = json::array({GetParam().rule});
  SimulatedSystem system(model.dump());
  const tToolRun run = RunHalvekmon({"--format", "json"});
  const json document = json::parse(run.out);
  EXPECT_EQ(document.at("listing").at("code"), 0) << run.err;
  std::vector<std::string> resources;
  for (const json& part : document.at("parts")) resources.push_back(part.at("resource"));
  EXPECT_EQ(resources, (std::vector<std::string>{"LOCALHOST", "PXIChassis2", "PXI2Slot9", "PXI2Slot4"}));
  EXPECT_EQ(run.err.find("not all listed"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Rounds, ConfiguredListingTest, ::testing::ValuesIn(kShortBufferCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ConfiguredListing, ALibraryThatKeepsAskingIsGivenUpOnAndSaidSo) {
  json model = SteadyModel();
  model["faults"]["QxPxiCfgApi_GetComponentList"] = json::array({{{"result", -313032}, {"kind", 2}}});
  SimulatedSystem system(model.dump());
  const tToolRun run = RunHalvekmon({"--format", "json"});
  const json document = json::parse(run.out);
  EXPECT_EQ(document.at("listing").at("code"), -313032);
  EXPECT_NE(run.err.find("configured parts not all listed: the PXI configuration library keeps asking for a bigger "
                         "list"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace qxtest
