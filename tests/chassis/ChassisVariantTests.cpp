// The monitor module against a finder library without the device functions;
// run only from that variant's folder.
#include <gtest/gtest.h>

#include "qxhalvek.h"
#include "tests/chassis/ChassisModels.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(MonitorModuleWithoutDeviceFunctions, OpeningTheModuleFailsAsNotSupported) {
  qxtest::SimulatedSystem system(chassistest::MonitorModuleModel());
  uint32_t handle = 77;
  EXPECT_EQ(QxHalvek_OpenSession("PXI5Slot9", &handle), QXHALVEK_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(handle, 0u);
}

}  // namespace
