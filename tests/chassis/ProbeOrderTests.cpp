// Which device type claims a name, end to end through the exported
// functions on one system with every kind of chassis: the monitor module
// (200) before the chassis types, the Stellaris type (400) after the Cypress
// type (300) declined, and without the network option every unclaimed name
// refused by the Stellaris type.
#include <gtest/gtest.h>

#include <string>

#include "qxhalvek.h"
#include "tests/chassis/ChassisModels.h"
#include "tests/chassis/ChassisTestSystem.h"

namespace chassistest {
namespace {

struct tClaim {
  const char* label;
  const char* name;
  uint32_t options;
  int32_t code;
  uint32_t deviceType;  // its QXHALVEK_ATTR_DEVICE_TYPE, where the open succeeds
  tCase tells;          // an answer that only the claiming type gives
};
void PrintTo(const tClaim& item, std::ostream* out) { *out << item.name; }

class ProbeOrder : public testing::TestWithParam<tClaim> {
 protected:
  tChassisSystem system_{CypressDescriptions(), CombinedModel()};
};

TEST_P(ProbeOrder, TheFirstTypeInPriorityOrderClaimsTheName) {
  const tClaim& claim = GetParam();
  uint32_t handle = 77;
  ASSERT_EQ(Open(claim.name, claim.options, &handle), claim.code);
  if (claim.code != QXHALVEK_SUCCESS) {
    EXPECT_EQ(handle, 0u);
    return;
  }
  CheckCase(handle, GetU32(QXHALVEK_ATTR_DEVICE_TYPE, 0, QXHALVEK_SUCCESS, claim.deviceType));
  CheckCase(handle, claim.tells);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProbeOrder,
    testing::Values(
        // A module and a Cypress-managed chassis carry the same name: the module wins.
        tClaim{"ModuleBeforeChassis", "shared1", 0, QXHALVEK_SUCCESS, QXHALVEK_DEVICE_TYPE_MONITOR_MODULE,
               GetU32(QXHALVEK_ATTR_FAN_SPEED, 0, QXHALVEK_SUCCESS, 1500)},
        tClaim{"Cypress", "PXIChassis1", 0, QXHALVEK_SUCCESS, QXHALVEK_DEVICE_TYPE_PXIE_CHASSIS,
               GetU32(QXHALVEK_ATTR_FAN_SETTING, 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED)},
        // Declined by the Cypress type, claimed at 400: only it answers the fan setting.
        tClaim{"Stellaris", "pxichassis3", 0, QXHALVEK_SUCCESS, QXHALVEK_DEVICE_TYPE_PXIE_CHASSIS,
               GetU32(QXHALVEK_ATTR_FAN_SETTING, 1, QXHALVEK_SUCCESS, 2)},
        tClaim{"StellarisWithNetworkOption", "PXIChassis3", QXHALVEK_OPEN_ALLOW_NETWORK, QXHALVEK_SUCCESS,
               QXHALVEK_DEVICE_TYPE_PXIE_CHASSIS, GetU32(QXHALVEK_ATTR_FAN_SETTING, 1, QXHALVEK_SUCCESS, 2)},
        tClaim{"Module", "PXI5Slot9", 0, QXHALVEK_SUCCESS, QXHALVEK_DEVICE_TYPE_MONITOR_MODULE,
               GetSTR(QXHALVEK_ATTR_MODEL, 0, QXHALVEK_SUCCESS, "PXI-1045")},
        // A configured chassis without a description ends the open at the Cypress type.
        tClaim{"UndescribedChassis", "PXIChassis5", 0, QXHALVEK_ERROR_NO_DESCRIPTION, 0, {}},
        // Unclaimed names: refused at 400 without the network option.
        tClaim{"UnknownName", "NoSuchPart", 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED, 0, {}},
        tClaim{"UnknownNameSkippingOptions",
               "NoSuchPart",
               QXHALVEK_OPEN_SKIP_MONITORING_OPTION,
               QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED,
               0,
               {}},
        tClaim{"NetworkAddressWithoutOption", "10.1.2.3", 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED, 0, {}},
        // With it, a name with "/" that is not the suffixed form is nobody's.
        tClaim{"PathLikeName", "PXI0::3/slot", QXHALVEK_OPEN_ALLOW_NETWORK, QXHALVEK_ERROR_INVALID_ARGUMENT, 0, {}},
        tClaim{"NetworkAddress", "10.1.2.3", QXHALVEK_OPEN_ALLOW_NETWORK, QXHALVEK_SUCCESS,
               QXHALVEK_DEVICE_TYPE_PXIE_CHASSIS, GetSTR(QXHALVEK_ATTR_MODEL, 0, QXHALVEK_SUCCESS, "PXIe-1095 CMC")}),
    [](const testing::TestParamInfo<tClaim>& param) { return std::string(param.param.label); });

// Configured names are read whole, however long: a chassis named with
// 100,000 characters stops no open, neither its own nor any other.
TEST(ProbeOrderBesideALongName, EveryOpenGivesItsOwnAnswer) {
  const std::string longName(100000, 'L');
  tChassisSystem system{CypressDescriptions(), CombinedModel(ExtraChassis("0x120", longName, "PXIe-1092"))};
  const struct {
    const char* label;
    std::string name;
    uint32_t options;
    int32_t code;
  } opens[] = {
      {"the long name in lower case", std::string(longName.size(), 'l'), 0, QXHALVEK_SUCCESS},
      {"a name nobody carries", "NoSuchPart", 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED},
      {"the empty name", "", 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED},
      {"the empty name with the network allowed", "", QXHALVEK_OPEN_ALLOW_NETWORK, QXHALVEK_ERROR_INVALID_ARGUMENT},
      {"a network address", "10.1.2.3", QXHALVEK_OPEN_ALLOW_NETWORK, QXHALVEK_SUCCESS},
  };
  for (const auto& open : opens) {
    uint32_t handle = 77;
    EXPECT_EQ(Open(open.name, open.options, &handle), open.code) << open.label;
  }
}

}  // namespace
}  // namespace chassistest
