// The chassis monitor module through the exported functions: every attribute
// of the finder item at the module's PCI location, the containing chassis's
// model, and what the create and describe functions decline or refuse.
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "qxhalvek.h"
#include "sim/common/SimCodes.h"
#include "source/cPxiSentrelDevice.h"
#include "tests/chassis/ChassisCases.h"
#include "tests/chassis/ChassisModels.h"
#include "tests/chassis/ChassisTestSystem.h"

namespace chassistest {
namespace {

class MonitorModule : public testing::Test {
 protected:
  explicit MonitorModule(const std::string& model = MonitorModuleModel()) : system_({}, model) {}
  tChassisSystem system_;
};

TEST_F(MonitorModule, AnswersAsTheFinderItemSays) {
  uint32_t handle = 0;
  ASSERT_EQ(Open("pxi5slot9", 0, &handle), QXHALVEK_SUCCESS);
  for (const tCase& item : CasesOf(kMonitorModule)) CheckCase(handle, item);
}

TEST_F(MonitorModule, KeepsNoOpenOptionsSoOnlySessionsWithoutOptionsShareIt) {
  uint32_t plain = 0;
  uint32_t again = 0;
  uint32_t withNetwork = 0;
  ASSERT_EQ(Open("PXI5Slot9", 0, &plain), QXHALVEK_SUCCESS);
  ASSERT_EQ(Open("PXI5SLOT9", 0, &again), QXHALVEK_SUCCESS);
  ASSERT_EQ(Open("PXI5Slot9", QXHALVEK_OPEN_ALLOW_NETWORK, &withNetwork), QXHALVEK_SUCCESS);
  EXPECT_EQ(plain, again);
  EXPECT_NE(withNetwork, plain);
  CheckCase(withNetwork, GetU32(QXHALVEK_ATTR_FAN_SPEED, 0, QXHALVEK_SUCCESS, 1800));
  // The second device keeps 0 as its options, so a further 0x80 open makes a third.
  uint32_t third = 0;
  ASSERT_EQ(Open("PXI5Slot9", QXHALVEK_OPEN_ALLOW_NETWORK, &third), QXHALVEK_SUCCESS);
  EXPECT_NE(third, withNetwork);
}

TEST_F(MonitorModule, AConfiguredModuleTheFinderDoesNotListIsLeftToTheChassisTypes) {
  uint32_t handle = 77;
  EXPECT_EQ(Open("PXI5Slot10", 0, &handle), QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
  EXPECT_EQ(Open("PXI5Slot10", QXHALVEK_OPEN_ALLOW_NETWORK, &handle),
            qxsim::kUnreachable);  // no controller at that "address"
  EXPECT_EQ(handle, 0u);
}

struct tFinderCase {
  const char* label;
  const char* items;
  const char* faults;
  int32_t code;
};
void PrintTo(const tFinderCase& item, std::ostream* out) { *out << item.label; }

class MonitorModuleOpens : public testing::Test, public testing::WithParamInterface<tFinderCase> {};

TEST_P(MonitorModuleOpens, FailOrPassOverAsTheFinderSays) {
  tChassisSystem system({}, MonitorModuleModel(GetParam().items, GetParam().faults));
  uint32_t handle = 77;
  EXPECT_EQ(Open("PXI5Slot9", 0, &handle), GetParam().code);
  EXPECT_EQ(handle == 0, GetParam().code != QXHALVEK_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    Finders, MonitorModuleOpens,
    testing::Values(
        tFinderCase{"NoItemAtAll", " ", "", QXHALVEK_ERROR_NOT_FOUND},
        // Items of other products only: the module is not claimed, and nobody else claims it.
        tFinderCase{"OtherProductsOnly", R"({"product": 4660, "bus": 7, "device": 15, "function": 0})", "",
                    QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED},
        tFinderCase{"PciLocationUnreadable", "",
                    R"("QxPxiCfgApi_GetDeviceBusDevFunc": [{"result": -1074, "component": "0x410"}])", -1074},
        tFinderCase{"ItemLocationUnreadable", "",
                    R"("nQXPXIFINDER100_getU32Attribute": [{"result": -1077, "attribute": "0x2F001"}])", -1077},
        tFinderCase{"OpenFails", "", R"("nQXTORVELFINDER100_openDevice": [{"result": -1078}])", -1078}),
    [](const testing::TestParamInfo<tFinderCase>& param) { return std::string(param.param.label); });

class MonitorModuleDescribe : public MonitorModule {
 protected:
  void SetUp() override { ASSERT_EQ(Open("PXI5Slot9", 0, &handle_), QXHALVEK_SUCCESS); }
  void TearDown() override { QxHalvek_CloseSession(handle_); }
  uint32_t handle_ = 0;
};

TEST_F(MonitorModuleDescribe, ListsEveryConfiguredModuleWithoutAskingTheFinder) {
  std::list<std::string> names;
  nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
  nQXHALVEK100::DescribeSentrelDevices(nullptr, names, status);
  EXPECT_EQ(names, (std::list<std::string>{"PXI5Slot9", "PXI5Slot10"}));
  EXPECT_EQ(status.code, QXHALVEK_SUCCESS);
  nQXHALVEK100::DescribeSentrelDevices("Halvek Pxi(e) Controller", names, status);
  EXPECT_EQ(names.size(), 2u);
}

}  // namespace
}  // namespace chassistest
