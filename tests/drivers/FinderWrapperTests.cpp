// The monitor module finder wrapper against the simulated finder library:
// the item list of one product, skipped items, attributes and the device
// functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "finderwrapper/cFinderWrapper.h"
#include "tests/drivers/StandInCalls.h"
#include "tests/support/TestEnvironment.h"

namespace nQXHALVEK100 {
namespace {

constexpr char kFinderLibrary[] = "qxcmmu.dll";
constexpr uint32_t kProduct = 0xF001;
constexpr uint32_t kRailCount = 0xF0010064;
constexpr uint32_t kIdentification = 0xF0010258;
constexpr uint32_t kRailVoltage = 0xF001044C;

std::vector<uint64_t> Items(cFinderWrapper& finder, tStatus& status) {
  std::vector<uint64_t> items;
  finder.GetItemList(items, status);
  return items;
}

TEST(FinderWrapper, KeepsOnlyTheItemsOfTheWantedProductInListOrder) {
  qxtest::SimulatedSystem system(R"({"finder": [
      {"handle": 11, "product": "0xF001"}, {"handle": 12, "product": 4660},
      {"handle": 13, "product": 61441}, {"handle": 14}]})");
  tStatus status = FreshStatus();
  cFinderWrapper finder(kFinderLibrary, kProduct, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(Items(finder, status), (std::vector<uint64_t>{11, 13}));
  EXPECT_TRUE(finder.HasDeviceFunctions());
}

TEST(FinderWrapper, ItemsOfOtherProductsOnlyGiveAnEmptyListWithoutError) {
  qxtest::SimulatedSystem system(R"({"finder": [{"product": 4660}, {"product": 4661}]})");
  tStatus status = FreshStatus();
  cFinderWrapper finder(kFinderLibrary, kProduct, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(Items(finder, status).empty());
}

TEST(FinderWrapper, UnreadableItemsAreSkippedAndTheirFailuresForgotten) {
  qxtest::SimulatedSystem system(R"({
    "finder": [{"handle": 21, "product": 61441},
               {"error": -777},
               {"handle": 0, "product": 61441},
               {"handle": 24, "product": {"error": -778}},
               {"handle": 25, "product": 61441},
               {"handle": 26, "product": 61441}],
    "faults": {"nQXPXIFINDER100_getNthItem": [{"result": -779, "n": 5}]}})");
  tStatus status = FreshStatus();
  SetStatusCode(status, 24900, "qxHalvek", "test", 1);  // the return to success drops it too
  cFinderWrapper finder(kFinderLibrary, kProduct, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(Items(finder, status), (std::vector<uint64_t>{21, 25}));
}

// The list is empty or comes without a handle: not found.
class EmptyFinderList : public testing::TestWithParam<const char*> {};

TEST_P(EmptyFinderList, FailsTheConstructorWithNotFound) {
  qxtest::SimulatedSystem system(GetParam());
  tStatus status = FreshStatus();
  cFinderWrapper finder(kFinderLibrary, kProduct, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_NOT_FOUND);
  EXPECT_STREQ(status.file, "finderwrapper\\cFinderWrapper");
}

INSTANTIATE_TEST_SUITE_P(Models, EmptyFinderList,
                         testing::Values(R"({"finder": []})", R"({})", "not a model",
                                         R"({"finder": {"items": [{"product": 61441}], "list": 0}})"));

TEST(FinderWrapper, AFailingOpenListRecordsTheLibrarysCode) {
  qxtest::SimulatedSystem system(R"({"finder": [{"product": 61441}],
                                     "faults": {"nQXPXIFINDER100_openList": [{"result": -4242}]}})");
  tStatus status = FreshStatus();
  cFinderWrapper finder(kFinderLibrary, kProduct, status);
  EXPECT_EQ(status.code, -4242);
}

TEST(FinderWrapper, ReadsAttributesOfAnItemAndClosesItsListOnce) {
  qxtest::SimulatedSystem system(R"({"finder": [{"handle": 31, "product": 61441, "attributes": {
      "0xF0010064": 4, "0xF0010258": "PXI-2090", "0xF0010262": null,
      "0xF001044C": [12.02, -12.01, 4.99, 3.30]}}]})");
  qxtest::StandInCalls calls(kFinderLibrary);
  {
    tStatus status = FreshStatus();
    cFinderWrapper finder(kFinderLibrary, kProduct, status);
    uint32_t rails = 0;
    std::string identification;
    std::string nothing = "was here";
    double voltage = 0.0;
    finder.GetItemU32Attribute(31, kRailCount, &rails, status);
    finder.GetItemStringAttribute(31, kIdentification, identification, status);
    finder.GetItemStringAttribute(31, 0xF0010262, nothing, status);  // a null text is an empty string
    finder.OpenDevice(31, status);
    finder.GetItemDoubleAttribute(31, kRailVoltage + 2, &voltage, status);
    finder.CloseDevice(31);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(rails, 4u);
    EXPECT_EQ(identification, "PXI-2090");
    EXPECT_EQ(nothing, "");
    EXPECT_DOUBLE_EQ(voltage, 4.99);
  }
  EXPECT_EQ(calls("nQXPXIFINDER100_closeList"), 1u);
  EXPECT_EQ(calls("nQXTORVELFINDER100_closeDevice"), 1u);
}

TEST(FinderWrapper, AFailedAttributeReadKeepsTheLibrarysCodeAndTheValue) {
  qxtest::SimulatedSystem system(R"({"finder": [{"handle": 41, "product": 61441,
                                     "attributes": {"0xF0010258": {"error": -5150}}}]})");
  tStatus status = FreshStatus();
  cFinderWrapper finder(kFinderLibrary, kProduct, status);
  std::string value = "unchanged";
  finder.GetItemStringAttribute(41, kIdentification, value, status);
  EXPECT_EQ(status.code, -5150);
  EXPECT_EQ(value, "unchanged");
}

}  // namespace
}  // namespace nQXHALVEK100
