// An open-read-write-close scenario on each part of the demo system, with the
// N-th allocation failing, for every N until the scenario no longer reaches
// the failing allocation. Every step must end cleanly: with its usual code,
// with -52000, or with the code of a simulated vendor library that ran out of
// memory itself; nothing may crash, hang or leak. After each failing
// run the same scenario runs again and must give the usual answers: nothing
// the failure left behind (a lost description, a cached half reading, a
// session or lock still held) may show.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "pxidrivertools/hardwaredb/cTorvelDeviceDbManager.h"
#include "qxhalvek.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/TestDemoSystem.h"

namespace {

using nQXHALVEK100::nQxPxiDriverTools_1_0::cTorvelDeviceDbManager;

// The simulated vendor libraries' own codes (sim/common/SimCodes.h): a stand-in
// that runs out of memory fails its call, and the library reports the
// library's code, as it does for any failed call.
bool IsVendorLibraryCode(int32_t code) { return code <= -319000 && code > -320000; }

enum class tCall { kGetU32, kGetU64, kGetD64, kGetSTR, kSetU32 };

struct tStep {
  tCall call;
  uint32_t attribute;
  uint32_t index;
  uint32_t value;  // of a write
};

// What the scenario reads and writes on every part; steps a part does not
// answer give their usual error, which is an answer like any other.
const tStep kSteps[] = {
    {tCall::kGetSTR, QXHALVEK_ATTR_MODEL, 0, 0},
    {tCall::kGetU32, QXHALVEK_ATTR_DEVICE_TYPE, 0, 0},
    {tCall::kGetU32, QXHALVEK_ATTR_PROCESSOR_COUNT, 0, 0},
    {tCall::kGetSTR, QXHALVEK_ATTR_PROCESSOR_NAME, 0, 0},
    {tCall::kGetSTR, QXHALVEK_ATTR_OS_NAME, 0, 0},
    {tCall::kGetU64, QXHALVEK_ATTR_TOTAL_VISIBLE_MEMORY, 0, 0},
    {tCall::kGetD64, QXHALVEK_ATTR_CONTROLLER_TEMPERATURE, 0, 0},
    {tCall::kGetSTR, QXHALVEK_ATTR_CMC_ID_STRING_1, 0, 0},
    {tCall::kGetU32, QXHALVEK_ATTR_RAIL_COUNT, 0, 0},
    {tCall::kGetSTR, QXHALVEK_ATTR_RAIL_NAME, 1, 0},
    {tCall::kGetD64, QXHALVEK_ATTR_RAIL_VOLTAGE, 1, 0},
    {tCall::kGetU32, QXHALVEK_ATTR_SENSOR_COUNT, 0, 0},
    {tCall::kGetD64, QXHALVEK_ATTR_SENSOR_TEMPERATURE, 0, 0},
    {tCall::kGetU32, QXHALVEK_ATTR_FAN_COUNT, 0, 0},
    {tCall::kGetU32, QXHALVEK_ATTR_FAN_SPEED, 0, 0},
    {tCall::kSetU32, QXHALVEK_ATTR_FAN_SETTING, 0, 1},
    {tCall::kSetU32, QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, 0, 60},
    {tCall::kGetU32, QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, 0, 0},
};

constexpr size_t kStepCount = sizeof kSteps / sizeof kSteps[0];
constexpr size_t kTextSize = 256;

// The codes of one run: the open, then each step (none when the open failed),
// and the texts read (the numbers drift, the texts do not). Fixed arrays, so
// that the test itself allocates nothing while allocations fail.
struct tRun {
  int32_t open = 0;
  size_t steps = 0;
  int32_t codes[kStepCount] = {};
  char texts[kStepCount][kTextSize] = {};
};

bool SameAnswers(const tRun& a, const tRun& b) {
  if (a.open != b.open || a.steps != b.steps) return false;
  for (size_t i = 0; i < a.steps; ++i) {
    if (a.codes[i] != b.codes[i] || std::strcmp(a.texts[i], b.texts[i]) != 0) return false;
  }
  return true;
}

std::ostream& operator<<(std::ostream& out, const tRun& run) {
  out << "open " << run.open << ", steps";
  for (size_t i = 0; i < run.steps; ++i) out << " " << run.codes[i];
  return out;
}

int32_t RunStep(uint32_t handle, const tStep& step, char (&text)[kTextSize]) {
  switch (step.call) {
    case tCall::kGetU32: {
      uint32_t value = 0;
      return QxHalvek_GetIndexedAttributeU32(handle, step.attribute, step.index, &value);
    }
    case tCall::kGetU64: {
      uint64_t value = 0;
      return QxHalvek_GetIndexedAttributeU64(handle, step.attribute, step.index, &value);
    }
    case tCall::kGetD64: {
      double value = 0;
      return QxHalvek_GetIndexedAttributeD64(handle, step.attribute, step.index, &value);
    }
    case tCall::kGetSTR: {
      uint32_t size = kTextSize;
      const int32_t code = QxHalvek_GetIndexedAttributeSTR(handle, step.attribute, step.index, text, &size);
      if (code < 0) text[0] = '\0';
      return code;
    }
    case tCall::kSetU32:
      return QxHalvek_SetIndexedAttributeU32(handle, step.attribute, step.index, step.value);
  }
  return 0;
}

void RunScenario(const qxtest::tDemoPart& part, tRun& run) {
  run = tRun();
  uint32_t handle = 0;
  run.open = QxHalvek_OpenSession_Advanced(part.name, part.options, &handle);
  if (run.open < 0) return;
  for (; run.steps < kStepCount; ++run.steps) {
    run.codes[run.steps] = RunStep(handle, kSteps[run.steps], run.texts[run.steps]);
  }
  QxHalvek_CloseSession(handle);
}

bool IsCleanFailure(int32_t code, int32_t usual) {
  return code == usual || code == QXHALVEK_ERROR_OUT_OF_MEMORY || IsVendorLibraryCode(code);
}

// The finder library's items that cannot be read are passed over, so when
// the finder runs out of memory reading the module's item, no part carries
// the name.
bool IsCleanOpenFailure(const qxtest::tDemoPart& part, int32_t code) {
  const bool monitorModule = std::strcmp(part.name, "PXI3Slot9") == 0;
  return IsCleanFailure(code, 0) || (monitorModule && code == QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
}

// A fresh description database, so that every run scans the folders again.
void FreshDatabase() {
  cTorvelDeviceDbManager::DestroyInstance();
  nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
  cTorvelDeviceDbManager::CreateInstance(status);
  ASSERT_EQ(status.code, 0);
}

class OutOfMemoryScenario : public testing::TestWithParam<qxtest::tDemoPart> {
 protected:
  qxtest::DemoSystem demo_;
};

TEST_P(OutOfMemoryScenario, EveryFailingAllocationEndsCleanlyAndLeavesNothingBehind) {
  const qxtest::tDemoPart part = GetParam();
  FreshDatabase();
  auto usual = std::make_unique<tRun>();
  auto failing = std::make_unique<tRun>();
  auto again = std::make_unique<tRun>();
  RunScenario(part, *usual);
  ASSERT_EQ(usual->open, 0) << part.name;
  bool reached = true;
  uint64_t nth = 1;
  for (; reached; ++nth) {
    FreshDatabase();
    bool threw = false;
    reached = qxtest::WithNthAllocationFailing(nth, [&] {
      try {
        RunScenario(part, *failing);
      } catch (...) {
        threw = true;
      }
    });
    EXPECT_FALSE(threw) << part.name << ", allocation " << nth << ": an exception left the library";
    EXPECT_TRUE(IsCleanOpenFailure(part, failing->open)) << part.name << ", allocation " << nth << ": " << *failing;
    for (size_t i = 0; i < failing->steps; ++i) {
      EXPECT_TRUE(IsCleanFailure(failing->codes[i], usual->codes[i]))
          << part.name << ", allocation " << nth << ", step " << i << ": " << *failing;
    }
    RunScenario(part, *again);
    EXPECT_TRUE(SameAnswers(*again, *usual))
        << part.name << " after allocation " << nth << " failed: " << *again << " instead of " << *usual;
  }
  EXPECT_FALSE(reached) << part.name << ": the scenario never completed";
  std::printf("%s: the scenario took %llu allocations\n", part.name, static_cast<unsigned long long>(nth - 2));
}

INSTANTIATE_TEST_SUITE_P(DemoParts, OutOfMemoryScenario,
                         testing::ValuesIn(qxtest::kDemoParts, qxtest::kDemoParts + qxtest::kDemoPartCount),
                         [](const testing::TestParamInfo<qxtest::tDemoPart>& tested) {
                           std::string name;
                           for (const char* c = tested.param.name; *c != '\0'; ++c) {
                             if ((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')) {
                               name += *c;
                             }
                           }
                           return name;
                         });

}  // namespace
