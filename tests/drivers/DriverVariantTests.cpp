// The wrappers against variant builds of the simulated libraries, or with no
// simulated library at all. Each suite runs from its own folder (see
// CMakeLists.txt), never from the program folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "finderwrapper/cFinderWrapper.h"
#include "qxcmcapiwrapper/cCmcApiWrapper.h"
#include "tests/drivers/StandInCalls.h"
#include "tests/support/TestEnvironment.h"

namespace nQXHALVEK100 {
namespace {

constexpr char kFinderLibrary[] = "qxcmmu.dll";
constexpr uint32_t kProduct = 0xF001;

const char* const kModel = R"({
  "cmc": [{"address": "PXI0::SYSMOD::1", "attributes": {"0x20000200": 2}}],
  "finder": [{"handle": 51, "product": 61441, "attributes": {"0xF0010258": "PXI-2090", "0xF00104B0": 30.5}},
             {"handle": 52, "product": 61441}]})";

// No stand-in beside the program: both libraries are missing.
TEST(WithoutSimulator, TheControllerWrapperFailsToLoadAndIsDestroyedCleanly) {
  qxtest::SimulatedSystem system(kModel);
  tStatus status = FreshStatus();
  auto* controller = NewObjectWithStatus<cCmcApiWrapper>(status, "PXI0::SYSMOD::1");
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INVALID_PARAMETER);
  EXPECT_STREQ(status.file, "qxkavo/quarks/library");
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->Session(), 0u);
  DeleteObject(controller);
}

TEST(WithoutSimulator, TheFinderWrapperFailsToLoadAndLaterReadsFindNoLibrary) {
  qxtest::SimulatedSystem system(kModel);
  tStatus status = FreshStatus();
  cFinderWrapper finder(kFinderLibrary, kProduct, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INVALID_PARAMETER);
  std::vector<uint64_t> items;
  uint32_t value = 0;
  std::string text;
  for (int read = 0; read < 3; ++read) {
    tStatus fresh = FreshStatus();
    if (read == 0) finder.GetItemList(items, fresh);
    if (read == 1) finder.GetItemU32Attribute(51, 0, &value, fresh);
    if (read == 2) finder.GetItemStringAttribute(51, 0xF0010258, text, fresh);
    EXPECT_EQ(fresh.code, QXHALVEK_ERROR_GENERAL_FAILURE) << read;
  }
  tStatus fresh = FreshStatus();
  finder.OpenDevice(51, fresh);
  EXPECT_EQ(fresh.code, QXHALVEK_ERROR_NOT_SUPPORTED);
}

// The controller library lacks its last entry point, which this system never
// calls: the wrapper still fails, before it opens a session.
TEST(CmcWithoutReadMemory, AMissingEntryFailsTheWrapperBeforeAnySession) {
  qxtest::SimulatedSystem system(kModel);
  qxtest::StandInCalls calls("qxcmcapi.dll");
  ASSERT_TRUE(calls.Loaded());
  tStatus status = FreshStatus();
  {
    cCmcApiWrapper controller("PXI0::SYSMOD::1", status);
    EXPECT_EQ(controller.Session(), 0u);
  }
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(calls("QxCmcApi_OpenSession"), 0u);
  EXPECT_EQ(calls("QxCmcApi_CloseSession"), 0u);
}

// The finder library lacks its last required entry point.
TEST(FinderWithoutGetString, AMissingRequiredEntryFailsTheWrapper) {
  qxtest::SimulatedSystem system(kModel);
  tStatus status = FreshStatus();
  cFinderWrapper finder(kFinderLibrary, kProduct, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INVALID_PARAMETER);
  tStatus fresh = FreshStatus();
  std::string text = "unchanged";
  finder.GetItemStringAttribute(51, 0xF0010258, text, fresh);
  EXPECT_EQ(fresh.code, QXHALVEK_ERROR_GENERAL_FAILURE);
  EXPECT_EQ(text, "unchanged");
}

// The finder library without the six device functions still lists its items;
// only the measurement access is missing.
TEST(FinderWithoutDeviceFunctions, ListsTheItemsButCannotOpenOne) {
  qxtest::SimulatedSystem system(kModel);
  tStatus status = FreshStatus();
  cFinderWrapper finder(kFinderLibrary, kProduct, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_FALSE(finder.HasDeviceFunctions());
  std::vector<uint64_t> items;
  finder.GetItemList(items, status);
  EXPECT_EQ(items, (std::vector<uint64_t>{51, 52}));
  std::string identification;
  finder.GetItemStringAttribute(51, 0xF0010258, identification, status);
  EXPECT_EQ(identification, "PXI-2090");
  EXPECT_EQ(status.code, 0);

  finder.OpenDevice(51, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_NOT_SUPPORTED);
  EXPECT_STREQ(status.file, "finderwrapper\\cFinderWrapper");
  tStatus fresh = FreshStatus();
  double temperature = -1.0;
  finder.GetItemDoubleAttribute(51, 0xF00104B0, &temperature, fresh);
  EXPECT_EQ(fresh.code, QXHALVEK_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(temperature, -1.0);
  finder.CloseDevice(51);  // nothing to call
}

}  // namespace
}  // namespace nQXHALVEK100
