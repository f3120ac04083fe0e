// The configuration library wrapper and the session manager when the
// configuration library is missing or lacks an entry point. Run only from the
// variants' folders.
#include <gtest/gtest.h>

#include "cfgapi/cCfgApiWrapper.h"
#include "qxhalvek.h"
#include "tests/support/TestEnvironment.h"

namespace nQXHALVEK100 {
namespace {

TEST(CfgApiWithoutClearStatus, TheLastMissingEntryFailsTheConstruction) {
  qxtest::SimulatedSystem system("{}");
  tStatus status = FreshStatus();
  cCfgApiWrapper wrapper(status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INVALID_PARAMETER);
  EXPECT_STREQ(status.file, "qxkavo/quarks/library");
  EXPECT_EQ(wrapper.Session(), 0u) << "the library is not initialised when an entry is missing";
}

TEST(CfgApiWithoutClearStatus, EveryOpenFailsAndLeavesNoSession) {
  qxtest::SimulatedSystem system("{}");
  uint32_t handle = 5;
  EXPECT_EQ(QxHalvek_OpenSession("LOCALHOST", &handle), QXHALVEK_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(QxHalvek_OpenSession("LOCALHOST", &handle), QXHALVEK_ERROR_INVALID_PARAMETER)
      << "a failed open leaves nothing behind";
}

TEST(WithoutConfigurationLibrary, AnOpenFailsWithTheLoadersCode) {
  uint32_t handle = 5;
  EXPECT_EQ(QxHalvek_OpenSession_Advanced("PXI1", 0, &handle), QXHALVEK_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(handle, 0u);
  uint32_t value = 0;
  EXPECT_EQ(QxHalvek_GetAttributeU32(1, QXHALVEK_ATTR_DEVICE_TYPE, &value), QXHALVEK_ERROR_UNKNOWN_SESSION);
}

}  // namespace
}  // namespace nQXHALVEK100
