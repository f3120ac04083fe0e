// The Cypress-managed chassis through the exported functions: every
// attribute over both ways to the system module (the SMBus library and the
// PXISA plug-in), the register arithmetic with exact values, and what the
// create and describe functions decline or refuse.
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "qxhalvek.h"
#include "source/cPxieCypressChassisDevice.h"
#include "tests/chassis/ChassisCases.h"
#include "tests/chassis/ChassisModels.h"
#include "tests/chassis/ChassisTestSystem.h"

namespace chassistest {
namespace {

class CypressChassis : public testing::Test {
 protected:
  explicit CypressChassis(bool withSecondary = true, const std::string& moreComponents = "",
                          const std::string& faults = "")
      : system_(CypressDescriptions(), CypressModel(withSecondary, moreComponents, faults)) {}

  tChassisSystem system_;
};

// Chassis 1 reaches its system module through the SMBus library, chassis 2
// through the PXISA plug-in; both answer the whole table the same.
class CypressReadings : public CypressChassis, public testing::WithParamInterface<const char*> {};

TEST_P(CypressReadings, AnswerAsTheRegistersSay) {
  uint32_t handle = 0;
  ASSERT_EQ(Open(GetParam(), 0, &handle), QXHALVEK_SUCCESS);
  for (const tCase& item : CasesOf(kCypress)) CheckCase(handle, item);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, CypressReadings, testing::Values("PXIChassis1", "PXIChassis2"),
                         [](const testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

class CypressWithoutSecondaryDevice : public CypressChassis {
 protected:
  CypressWithoutSecondaryDevice() : CypressChassis(false) {}
};

TEST_F(CypressWithoutSecondaryDevice, HasOnlyThePrimarySensorsAndNoError) {
  uint32_t handle = 0;
  ASSERT_EQ(Open("PXIChassis1", 0, &handle), QXHALVEK_SUCCESS);
  for (const tCase& item : {GetU32(QXHALVEK_ATTR_SENSOR_COUNT, 0, QXHALVEK_SUCCESS, 2),
                            GetD64(QXHALVEK_ATTR_SENSOR_TEMPERATURE, 1, QXHALVEK_SUCCESS, 25.25),
                            GetD64(QXHALVEK_ATTR_SENSOR_TEMPERATURE, 2, QXHALVEK_ERROR_INVALID_ARGUMENT),
                            GetD64(QXHALVEK_ATTR_SENSOR_UPPER_THRESHOLD, 2, QXHALVEK_ERROR_INVALID_ARGUMENT),
                            GetU32(QXHALVEK_ATTR_SENSOR_LOCATION, 2, QXHALVEK_ERROR_INVALID_ARGUMENT)}) {
    CheckCase(handle, item);
  }
}

class CypressMoreChassis : public CypressChassis {
 protected:
  CypressMoreChassis()
      : CypressChassis(true,
                       ExtraChassis("0x102", "NoTempMin", "PXIe-1092-NOTEMPMIN") +
                           ExtraChassis("0x103", "Unsupported", "PXIe-1092-UNSUPPORTED") +
                           ExtraChassis("0x104", "NoCmcType", "PXIe-1092-NOCMC") +
                           ExtraChassis("0x105", "Undescribed", "PXIe-9999") +
                           ExtraChassis("0x106", "NotMonitorable", "PXIe-1092", "0") +
                           ExtraChassis("0x107", "Stellaris", "PXIe-1095")) {}
};

TEST_F(CypressMoreChassis, ADescriptionWithoutTempMinFailsBothPrimaryThresholdsOnly) {
  uint32_t handle = 0;
  ASSERT_EQ(Open("NoTempMin", 0, &handle), QXHALVEK_SUCCESS);
  for (const tCase& item : {GetD64(QXHALVEK_ATTR_SENSOR_UPPER_THRESHOLD, 0, QXHALVEK_ERROR_INI_KEY_MISSING),
                            GetD64(QXHALVEK_ATTR_SENSOR_LOWER_THRESHOLD, 1, QXHALVEK_ERROR_INI_KEY_MISSING),
                            GetD64(QXHALVEK_ATTR_SENSOR_UPPER_THRESHOLD, 2, QXHALVEK_SUCCESS, 70.0),
                            GetD64(QXHALVEK_ATTR_SENSOR_LOWER_THRESHOLD, 2, QXHALVEK_SUCCESS, -5.0),
                            GetD64(QXHALVEK_ATTR_SENSOR_TEMPERATURE, 0, QXHALVEK_SUCCESS, -1.0)}) {
    CheckCase(handle, item);
  }
}

TEST_F(CypressMoreChassis, NamesMatchInAnyLetterCaseAndShareOneDevice) {
  uint32_t first = 0;
  uint32_t second = 0;
  ASSERT_EQ(Open("pxichassis1", 0, &first), QXHALVEK_SUCCESS);
  ASSERT_EQ(Open("PXICHASSIS1", 0, &second), QXHALVEK_SUCCESS);
  EXPECT_EQ(first, second);
  CheckCase(first, GetU32(QXHALVEK_ATTR_FAN_SPEED, 0, QXHALVEK_SUCCESS, 2000));
}

struct tOpenCase {
  const char* name;
  int32_t code;
};
void PrintTo(const tOpenCase& item, std::ostream* out) { *out << item.name; }

class CypressOpens : public CypressMoreChassis, public testing::WithParamInterface<tOpenCase> {};

// The Cypress type declines what is not its own (-25002, the probe goes on)
// and ends the open with any other failure.
TEST_P(CypressOpens, DeclineOrRefuseAsTheDescriptionSays) {
  uint32_t handle = 77;
  EXPECT_EQ(Open(GetParam().name, 0, &handle), GetParam().code);
  if (GetParam().code == QXHALVEK_SUCCESS) {
    EXPECT_NE(handle, 0u);
    CheckCase(handle, GetU32(QXHALVEK_ATTR_DEVICE_TYPE, 0, QXHALVEK_SUCCESS, QXHALVEK_DEVICE_TYPE_PXIE_CHASSIS));
  } else {
    EXPECT_EQ(handle, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, CypressOpens,
                         testing::Values(tOpenCase{"Unsupported",
                                                   QXHALVEK_SUCCESS},  // monitoring support is not asked by name
                                         tOpenCase{"NoCmcType", QXHALVEK_ERROR_INI_KEY_MISSING},
                                         tOpenCase{"Undescribed", QXHALVEK_ERROR_NO_DESCRIPTION},
                                         // Declined here and by every later type; without the network option the
                                         // Stellaris type refuses what nobody claimed.
                                         tOpenCase{"NotMonitorable", QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED},
                                         tOpenCase{"NoSuchChassis", QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED}),
                         [](const testing::TestParamInfo<tOpenCase>& param) { return std::string(param.param.name); });

class CypressFaults : public CypressChassis {
 protected:
  CypressFaults()
      : CypressChassis(true, "",
                       R"("QxPxiCfgApi_GetAttribute": [{"result": -1074, "component": "0x100", "attribute": 275,
                           "status": {"code": -1074, "component": "cfg", "file": "cfgcore.c", "line": 7}}])") {}
};

TEST_F(CypressFaults, AFailedConfigurationReadEndsTheOpenWithTheLibrarysCode) {
  uint32_t handle = 77;
  EXPECT_EQ(Open("PXIChassis1", 0, &handle), -1074);
  EXPECT_EQ(handle, 0u);
}

class CypressUnreachableBus : public testing::Test {
 protected:
  tChassisSystem system_{CypressDescriptions(), R"({"components": [
    {"handle": "0x100", "kind": 2, "vendor": "Quovix", "model": "PXIe-1092", "resourceName": "PXIChassis1",
     "monitorable": 1, "systemModule": "QXSMBUS::NOSUCHBUS"}]})"};
};

TEST_F(CypressUnreachableBus, ASystemModuleThatCannotBeOpenedEndsTheOpen) {
  uint32_t handle = 77;
  const int32_t code = Open("PXIChassis1", 0, &handle);
  EXPECT_LT(code, 0);
  EXPECT_NE(code, QXHALVEK_ERROR_INVALID_ARGUMENT);
  EXPECT_NE(code, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
  EXPECT_EQ(handle, 0u);
}

// The describe function lists the Cypress-managed chassis whose description
// supports monitoring. It runs while a session is open (the configuration
// library wrapper exists only then).
class CypressDescribe : public CypressMoreChassis {
 protected:
  void SetUp() override { ASSERT_EQ(Open("PXIChassis1", 0, &handle_), QXHALVEK_SUCCESS); }
  void TearDown() override { QxHalvek_CloseSession(handle_); }
  uint32_t handle_ = 0;
};

TEST_F(CypressDescribe, ListsSupportedCypressChassisAndWarnsOfOnesItSkips) {
  std::list<std::string> names;
  nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
  nQXHALVEK100::DescribeCypressChassis("Halvek Pxi(e) Chassis", names, status);
  // NoCmcType is skipped with a warning, Undescribed and the Stellaris
  // chassis silently; Unsupported does not support monitoring. Attribute 275
  // is not asked, so NotMonitorable is listed. A later silent skip keeps the
  // warning.
  EXPECT_EQ(names, (std::list<std::string>{"PXIChassis1", "PXIChassis2", "NoTempMin", "NotMonitorable"}));
  EXPECT_EQ(status.code, QXHALVEK_WARNING_CHASSIS_CMC_SKIPPED);
}

TEST_F(CypressDescribe, AnyOtherCategoryListsNothingAndNullListsAll) {
  std::list<std::string> names;
  nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
  nQXHALVEK100::DescribeCypressChassis("Halvek Pxi(e) Controller", names, status);
  nQXHALVEK100::DescribeCypressChassis("Halvek Pxi(e) Chassis ", names, status);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(status.code, QXHALVEK_SUCCESS);
  nQXHALVEK100::DescribeCypressChassis(nullptr, names, status);
  EXPECT_EQ(names.size(), 4u);
}

}  // namespace
}  // namespace chassistest
