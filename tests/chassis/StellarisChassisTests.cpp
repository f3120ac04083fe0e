// The Stellaris-managed chassis through the exported functions: every
// attribute of a chassis reached locally and over the network, the fan
// settings written, the rail kind, sensor location and fan status rules, the
// count caching, and what the two create functions decline or refuse.
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "qxcmcapiwrapper/cCmcApiWrapper.h"
#include "qxhalvek.h"
#include "sim/common/SimCodes.h"
#include "source/cPxieStellarisChassisDevice.h"
#include "tests/chassis/ChassisCases.h"
#include "tests/chassis/ChassisModels.h"
#include "tests/chassis/ChassisTestSystem.h"
#include "tests/drivers/StandInCalls.h"

namespace chassistest {
namespace {

constexpr uint32_t kNetwork = QXHALVEK_OPEN_ALLOW_NETWORK;

class StellarisChassis : public testing::Test {
 protected:
  explicit StellarisChassis(const std::string& model = StellarisModel()) : system_(StellarisDescriptions(), model) {}

  uint32_t OpenOrFail(const std::string& name, uint32_t options) {
    uint32_t handle = 0;
    EXPECT_EQ(Open(name, options, &handle), QXHALVEK_SUCCESS) << name;
    return handle;
  }

  tChassisSystem system_;
};

struct tReach {
  const char* name;
  uint32_t options;
  const char* label;
};
void PrintTo(const tReach& item, std::ostream* out) { *out << item.name; }

class StellarisReadings : public StellarisChassis, public testing::WithParamInterface<tReach> {};

TEST_P(StellarisReadings, AnswerAsTheControllerSays) {
  const uint32_t handle = OpenOrFail(GetParam().name, GetParam().options);
  for (const tCase& item : CasesOf(kStellaris)) CheckCase(handle, item);
}

INSTANTIATE_TEST_SUITE_P(LocalAndNetwork, StellarisReadings,
                         testing::Values(tReach{"PXIChassis3", 0, "Local"},
                                         tReach{"10.1.2.3/ChassisEth", kNetwork, "Suffixed"},
                                         tReach{"10.1.2.3", kNetwork, "Bare"}),
                         [](const testing::TestParamInfo<tReach>& param) { return std::string(param.param.label); });

TEST_F(StellarisChassis, TheModelOfALocalChassisIsTheConfiguredOneOfANetworkChassisTheControllers) {
  CheckCase(OpenOrFail("PXIChassis3", 0), GetSTR(QXHALVEK_ATTR_MODEL, 0, QXHALVEK_SUCCESS, "PXIe-1095"));
  CheckCase(OpenOrFail("10.1.2.3", kNetwork), GetSTR(QXHALVEK_ATTR_MODEL, 0, QXHALVEK_SUCCESS, "PXIe-1095 CMC"));
}

TEST_F(StellarisChassis, TheSuffixedAndTheBareAddressShareTheNetworkDevice) {
  const uint32_t suffixed = OpenOrFail("10.1.2.3/chassiseth", kNetwork);
  const uint32_t bare = OpenOrFail("10.1.2.3", kNetwork);
  EXPECT_EQ(suffixed, bare);
  // The configured chassis on the same controller is a device of its own.
  EXPECT_NE(OpenOrFail("PXIChassis3", kNetwork), bare);
}

TEST_F(StellarisChassis, FanSetpointWritesTheRawValueForThePercentage) {
  const uint32_t handle = OpenOrFail("PXIChassis3", 0);
  nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
  nQXHALVEK100::cCmcApiWrapper controller("10.1.2.3", status);
  ASSERT_EQ(status.code, QXHALVEK_SUCCESS);
  const auto raw = [&](uint32_t fan) {
    uint32_t value = 0;
    controller.GetAttributeU32(0x20100204, fan, &value, status);
    return value;
  };

  EXPECT_EQ(QxHalvek_SetIndexedAttributeU32(handle, QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, 0, 25), QXHALVEK_SUCCESS);
  EXPECT_EQ(raw(0), 2000u);
  CheckCase(handle, GetU32(QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, 0, QXHALVEK_SUCCESS, 25));
  // Whole percentages read back as written.
  for (uint32_t percent : {0u, 1u, 29u, 33u, 57u, 99u, 100u}) {
    SCOPED_TRACE(std::to_string(percent) + " %");
    EXPECT_EQ(QxHalvek_SetIndexedAttributeU32(handle, QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, 1, percent),
              QXHALVEK_SUCCESS);
    CheckCase(handle, GetU32(QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, 1, QXHALVEK_SUCCESS, percent));
  }
  EXPECT_EQ(raw(1), 5000u);
  // Above 100 percent or beyond the fans nothing is written.
  EXPECT_EQ(QxHalvek_SetIndexedAttributeU32(handle, QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, 0, 101),
            QXHALVEK_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(QxHalvek_SetIndexedAttributeU32(handle, QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, 3, 50),
            QXHALVEK_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(raw(0), 2000u);
  // An empty range writes its one value.
  EXPECT_EQ(QxHalvek_SetIndexedAttributeU32(handle, QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, 2, 70), QXHALVEK_SUCCESS);
  EXPECT_EQ(raw(2), 4000u);
  EXPECT_EQ(status.code, QXHALVEK_SUCCESS);
}

TEST_F(StellarisChassis, FanSettingIsWrittenAndReadUnchanged) {
  const uint32_t handle = OpenOrFail("10.1.2.3/CHASSISETH", kNetwork);
  EXPECT_EQ(QxHalvek_SetIndexedAttributeU32(handle, QXHALVEK_ATTR_FAN_SETTING, 1, 0xDEADBEEF), QXHALVEK_SUCCESS);
  CheckCase(handle, GetU32(QXHALVEK_ATTR_FAN_SETTING, 1, QXHALVEK_SUCCESS, 0xDEADBEEF));
  EXPECT_EQ(QxHalvek_SetIndexedAttributeU32(handle, QXHALVEK_ATTR_FAN_SETTING, 3, 1), QXHALVEK_ERROR_INVALID_ARGUMENT);
}

// A setpoint outside the controller's range reads as the nearer end; a range
// given from high to low maps the same way.
TEST_F(StellarisChassis, SetpointsOutsideTheirRangeReadAsTheNearerEnd) {
  system_.ReplaceModel(StellarisModel("", R"(, {"address": "10.9.0.1", "attributes": {
      "0x20000200": 3, "0x20100206": [1000, 1000, 5000], "0x20100205": [5000, 5000, 1000],
      "0x20100204": [500, 4000000000, 2000]}})"));
  const uint32_t handle = OpenOrFail("10.9.0.1", kNetwork);
  CheckCase(handle, GetU32(QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, 0, QXHALVEK_SUCCESS, 0));
  CheckCase(handle, GetU32(QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, 1, QXHALVEK_SUCCESS, 100));
  CheckCase(handle, GetU32(QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, 2, QXHALVEK_SUCCESS, 75));
  EXPECT_EQ(QxHalvek_SetIndexedAttributeU32(handle, QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, 2, 25), QXHALVEK_SUCCESS);
  CheckCase(handle, GetU32(QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, 2, QXHALVEK_SUCCESS, 25));
}

// The percentage is computed multiplying before dividing, so that it is
// exact for a raw value at a whole percentage: 29 percent of either range
// reads 29 (dividing first, the double arithmetic truncates it to 28), and
// writing a percentage writes the raw value it reads back from.
TEST_F(StellarisChassis, SetpointsAtWholePercentagesReadAndWriteExactly) {
  system_.ReplaceModel(StellarisModel("", R"(, {"address": "10.9.0.2", "attributes": {
      "0x20000200": 8, "0x20100206": [0, 0, 0, 0, 1000, 1000, 1000, 1000],
      "0x20100205": [100, 100, 100, 100, 5000, 5000, 5000, 5000],
      "0x20100204": [0, 29, 50, 100, 1000, 2160, 3000, 5000]}})"));
  const uint32_t handle = OpenOrFail("10.9.0.2", kNetwork);
  nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
  nQXHALVEK100::cCmcApiWrapper controller("10.9.0.2", status);
  ASSERT_EQ(status.code, QXHALVEK_SUCCESS);
  const struct {
    uint32_t fan;
    uint32_t raw;
    uint32_t percent;
  } setpoints[] = {{0, 0, 0},    {1, 29, 29},   {2, 50, 50},   {3, 100, 100},
                   {4, 1000, 0}, {5, 2160, 29}, {6, 3000, 50}, {7, 5000, 100}};
  for (const auto& setpoint : setpoints) {
    SCOPED_TRACE(testing::Message() << "fan " << setpoint.fan << ", raw " << setpoint.raw);
    CheckCase(handle, GetU32(QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, setpoint.fan, QXHALVEK_SUCCESS, setpoint.percent));
    controller.SetAttributeU32(0x20100204, setpoint.fan, 7, status);
    EXPECT_EQ(QxHalvek_SetIndexedAttributeU32(handle, QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, setpoint.fan,
                                              setpoint.percent),
              QXHALVEK_SUCCESS);
    uint32_t written = 0;
    controller.GetAttributeU32(0x20100204, setpoint.fan, &written, status);
    EXPECT_EQ(written, setpoint.raw);
  }
  EXPECT_EQ(status.code, QXHALVEK_SUCCESS);
}

struct tLocationCase {
  const char* label;
  const char* name;         // JSON value of the sensor name
  const char* description;  // JSON value of the controller's description text
  int32_t code;
  uint32_t location;
};
void PrintTo(const tLocationCase& item, std::ostream* out) { *out << item.label; }

class StellarisSensorLocation : public StellarisChassis, public testing::WithParamInterface<tLocationCase> {};

TEST_P(StellarisSensorLocation, FollowsTheNameOrTheControllersDescription) {
  const tLocationCase& item = GetParam();
  system_.ReplaceModel(StellarisModel("", std::string(R"(, {"address": "10.9.0.2", "attributes": {
      "0x20000000": 1, "0x10100001": )") + item.name +
                                              R"(, "0x10800920": )" + item.description + "}}"));
  const uint32_t handle = OpenOrFail("10.9.0.2", kNetwork);
  uint32_t location = 99;
  EXPECT_EQ(QxHalvek_GetIndexedAttributeU32(handle, QXHALVEK_ATTR_SENSOR_LOCATION, 0, &location), item.code);
  EXPECT_EQ(location, item.location);
}

INSTANTIATE_TEST_SUITE_P(
    Names, StellarisSensorLocation,
    testing::Values(tLocationCase{"Intake", R"("inTaKe")", R"("x")", QXHALVEK_SUCCESS, 0},
                    tLocationCase{"Exhaust", R"("Rear EXHAUST 2")", R"("x")", QXHALVEK_SUCCESS, 1},
                    tLocationCase{"Both", R"("exhaust above intake")", R"("x")", QXHALVEK_SUCCESS, 0},
                    tLocationCase{"Neither", R"("Board")", R"("x")", QXHALVEK_SUCCESS, 2},
                    // Without a name a Cypress-based controller's sensors are exhaust sensors.
                    tLocationCase{"UnnamedCypress", R"({"error": -1074})", R"("Cypress bridge")", QXHALVEK_SUCCESS, 1},
                    tLocationCase{"UnnamedLowerCaseCypress", R"({"error": -1074})", R"("cypress")", -1074, 2},
                    tLocationCase{"UnnamedUndescribed", R"({"error": -1074})", R"({"error": -1075})", -1075, 2}),
    [](const testing::TestParamInfo<tLocationCase>& param) { return std::string(param.param.label); });

TEST_F(StellarisChassis, FanStatusFallsBackToTheStatusEntryOnlyForTheNoStatusCode) {
  system_.ReplaceModel(StellarisModel("", R"(, {"address": "10.9.0.3", "attributes": {
      "0x20000200": 3, "0x20100217": [{"error": -313116}, {"error": -313116}, {"error": -1074}],
      "0x2010020D": [2, {"error": -1075}, 0], "0x2010020C": [1, 1, 0]}})"));
  const uint32_t handle = OpenOrFail("10.9.0.3", kNetwork);
  CheckCase(handle, GetU32(QXHALVEK_ATTR_FAN_STATUS, 0, QXHALVEK_SUCCESS, 0));
  CheckCase(handle, GetU32(QXHALVEK_ATTR_FAN_STATUS, 1, -1075));
  CheckCase(handle, GetU32(QXHALVEK_ATTR_FAN_STATUS, 2, -1074));
}

TEST_F(StellarisChassis, CountsAreAskedUntilTheControllerReportsOneAndThenKept) {
  system_.ReplaceModel(StellarisModel("", R"(, {"address": "10.9.0.4", "attributes": {
      "0x20000200": 0, "0x20000000": 2, "0x40100002": [20.5, 21.5]}})"));
  const uint32_t handle = OpenOrFail("10.9.0.4", kNetwork);
  const qxtest::StandInCalls calls("qxcmcapi.dll");
  ASSERT_TRUE(calls.Loaded());
  const auto u32Calls = [&] { return calls("QxCmcApi_GetAttributeU32"); };

  uint64_t before = u32Calls();
  for (uint32_t fan = 0; fan < 3; ++fan)
    CheckCase(handle, GetU32(QXHALVEK_ATTR_FAN_SPEED, fan, QXHALVEK_ERROR_INVALID_ARGUMENT));
  CheckCase(handle, GetU32(QXHALVEK_ATTR_FAN_COUNT, 0, QXHALVEK_SUCCESS, 0));
  EXPECT_EQ(u32Calls() - before, 4u);  // the count of 0 is asked every time

  before = u32Calls();
  CheckCase(handle, GetD64(QXHALVEK_ATTR_SENSOR_TEMPERATURE, 1, QXHALVEK_SUCCESS, 21.5));
  CheckCase(handle, GetD64(QXHALVEK_ATTR_SENSOR_TEMPERATURE, 0, QXHALVEK_SUCCESS, 20.5));
  CheckCase(handle, GetU32(QXHALVEK_ATTR_SENSOR_COUNT, 0, QXHALVEK_SUCCESS, 2));
  EXPECT_EQ(u32Calls() - before, 1u);  // a count found once is kept
}

struct tOpenCase {
  const char* label;
  const char* name;
  uint32_t options;
  int32_t code;
};
void PrintTo(const tOpenCase& item, std::ostream* out) { *out << item.name; }

// Further chassis beside PXIChassis3, each with something that decides its open.
std::string StellarisOpensModel() {
  return StellarisModel(
            ExtraStellarisChassis("0x301", "Disabled", "PXIe-1095-DISABLED", "QXSMBUS::CHASSIS3") +
                ExtraStellarisChassis("0x302", "NoOptions", "PXIe-1095-NOOPTIONS", "QXSMBUS::CHASSIS3") +
                ExtraStellarisChassis("0x303", "OtherCmc", "PXIe-1095-OTHER", "QXSMBUS::CHASSIS3") +
                ExtraStellarisChassis("0x304", "PlugIn", "PXIe-1095", "Acme##AX-1000##slot4##ACME::CHASSIS4") +
                ExtraStellarisChassis("0x305", "OtherMaker", "PXIe-1095", "QXSMBUS::OTHERMAKER") +
                ExtraStellarisChassis("0x306", "Unreachable", "PXIe-1095", "QXSMBUS::CHASSIS6"),
            R"(, {"addresses": ["Acme##AX-1000##slot4##ACME::CHASSIS4", "QXSMBUS::OTHERMAKER"],
                  "attributes": {"0x20000200": 1}})");
}

class StellarisOpens : public StellarisChassis, public testing::WithParamInterface<tOpenCase> {
 protected:
  StellarisOpens() : StellarisChassis(StellarisOpensModel()) {}
};

TEST_P(StellarisOpens, ClaimDeclineOrRefuse) {
  uint32_t handle = 77;
  EXPECT_EQ(Open(GetParam().name, GetParam().options, &handle), GetParam().code);
  if (GetParam().code == QXHALVEK_SUCCESS) {
    EXPECT_NE(handle, 0u);
    CheckCase(handle, GetU32(QXHALVEK_ATTR_DEVICE_TYPE, 0, QXHALVEK_SUCCESS, QXHALVEK_DEVICE_TYPE_PXIE_CHASSIS));
  } else {
    EXPECT_EQ(handle, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, StellarisOpens,
    testing::Values(tOpenCase{"Enabled", "PXIChassis3", 0, QXHALVEK_SUCCESS},
                    tOpenCase{"Disabled", "Disabled", 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED},
                    tOpenCase{"DisabledButSkipped", "Disabled", QXHALVEK_OPEN_SKIP_MONITORING_OPTION, QXHALVEK_SUCCESS},
                    tOpenCase{"NoMonitoringOptions", "NoOptions", 0, QXHALVEK_ERROR_INI_KEY_MISSING},
                    tOpenCase{"NoMonitoringOptionsSkipped", "NoOptions", QXHALVEK_OPEN_SKIP_MONITORING_OPTION,
                              QXHALVEK_SUCCESS},
                    // Declined at 400; at 600 the configured name is no address of a controller.
                    tOpenCase{"OtherCmcType", "OtherCmc", 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED},
                    tOpenCase{"OtherCmcTypeOverNetwork", "OtherCmc", kNetwork, qxsim::kUnreachable},
                    // A plug-in or another maker's system module has no firmware version to check.
                    tOpenCase{"PlugInSystemModule", "PlugIn", 0, QXHALVEK_SUCCESS},
                    tOpenCase{"OtherMakersSystemModule", "OtherMaker", 0, QXHALVEK_SUCCESS},
                    tOpenCase{"UnreachableController", "Unreachable", 0, qxsim::kUnreachable},
                    // Names that are no configured chassis.
                    tOpenCase{"UnknownWithoutNetwork", "10.1.2.3", 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED},
                    tOpenCase{"SuffixWithoutNetwork", "10.1.2.3/CHASSISETH", 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED},
                    tOpenCase{"SuffixOnly", "/CHASSISETH", kNetwork, QXHALVEK_ERROR_INVALID_ARGUMENT},
                    tOpenCase{"OtherSuffix", "10.1.2.3/CHASSIS", kNetwork, QXHALVEK_ERROR_INVALID_ARGUMENT},
                    tOpenCase{"EmptyName", "", kNetwork, QXHALVEK_ERROR_INVALID_ARGUMENT},
                    tOpenCase{"UnreachableSuffixed", "10.9.9.9/chassiseth", kNetwork, qxsim::kUnreachable},
                    tOpenCase{"UnreachableBare", "10.9.9.9", kNetwork, qxsim::kUnreachable}),
    [](const testing::TestParamInfo<tOpenCase>& param) { return std::string(param.param.label); });

class StellarisOldFirmware : public StellarisChassis {
 protected:
  StellarisOldFirmware() : StellarisChassis(StellarisModel("", "", "0x1205FFFF")) {}
};

TEST_F(StellarisOldFirmware, IsRefusedLocallyButReachableOverTheNetwork) {
  uint32_t handle = 77;
  EXPECT_EQ(Open("PXIChassis3", 0, &handle), QXHALVEK_ERROR_FIRMWARE_TOO_OLD);
  EXPECT_EQ(handle, 0u);
  EXPECT_NE(OpenOrFail("10.1.2.3", kNetwork), 0u);
}

// On a system without any configured chassis a network chassis is still
// reached by its suffixed name.
class StellarisWithoutLocalChassis : public StellarisChassis {
 protected:
  StellarisWithoutLocalChassis()
      : StellarisChassis(R"({"cmc": [)" + StellarisController() + "]}") {}
};

TEST_F(StellarisWithoutLocalChassis, TheSuffixedAddressIsClaimed) {
  CheckCase(OpenOrFail("10.1.2.3/CHASSISETH", kNetwork), GetU32(QXHALVEK_ATTR_FAN_SPEED, 0, QXHALVEK_SUCCESS, 2400));
  uint32_t handle = 77;
  EXPECT_EQ(Open("10.1.2.3/CHASSISETH", 0, &handle), QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
}

class StellarisDescribe : public StellarisChassis {
 protected:
  StellarisDescribe() : StellarisChassis(StellarisOpensModel()) {}
  void SetUp() override { handle_ = OpenOrFail("PXIChassis3", 0); }
  void TearDown() override { QxHalvek_CloseSession(handle_); }
  uint32_t handle_ = 0;
};

TEST_F(StellarisDescribe, ListsEveryConfiguredStellarisChassisWhateverItsMonitoringOptions) {
  std::list<std::string> names;
  nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
  nQXHALVEK100::DescribeStellarisChassis("Halvek Pxi(e) Chassis", names, status);
  EXPECT_EQ(names, (std::list<std::string>{"PXIChassis3", "Disabled", "NoOptions", "PlugIn", "OtherMaker",
                                           "Unreachable"}));
  EXPECT_EQ(status.code, QXHALVEK_SUCCESS);
  names.clear();
  nQXHALVEK100::DescribeStellarisChassis("Halvek Pxi(e) Controller", names, status);
  EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace chassistest
