// Sessions through the exported functions, on the test device types.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "qxhalvek.h"
#include "source/Version.h"
#include "source/cDeviceManager.h"
#include "tests/foundation/TestDeviceTypes.h"
#include "tests/support/TestEnvironment.h"

namespace {

class Sessions : public testing::Test {
 protected:
  uint32_t Open(const char* name, uint32_t options = 0) {
    uint32_t handle = 12345;
    EXPECT_EQ(QxHalvek_OpenSession_Advanced(name, options, &handle), 0) << name;
    return handle;
  }
  static int32_t ReadU32(uint32_t handle, uint32_t* value) {
    return QxHalvek_GetAttributeU32(handle, qxtest::kTestU32, value);
  }

  qxtest::SimulatedSystem system_{"{}"};
};

TEST_F(Sessions, HandlesCountUpFromOneAndStartAgainWhenAllAreClosed) {
  EXPECT_EQ(Open("TEST1"), 1u);
  EXPECT_EQ(Open("TEST2"), 2u);
  EXPECT_EQ(Open("TEST3"), 3u);
  QxHalvek_CloseSession(2);
  EXPECT_EQ(Open("TEST4"), 4u);
  for (uint32_t handle : {1u, 3u, 4u}) QxHalvek_CloseSession(handle);
  EXPECT_EQ(qxtest::gLiveTestDevices.load(), 0);
  EXPECT_EQ(Open("TEST5"), 1u);
}

TEST_F(Sessions, SameResourceInAnyLetterCaseSharesOneDeviceUntilTheLastClose) {
  const uint32_t first = Open("test#lower");
  const uint32_t second = Open("TEST#LOWER");
  EXPECT_EQ(first, second);
  EXPECT_EQ(qxtest::gLiveTestDevices.load(), 1);
  uint32_t value = 0;
  QxHalvek_CloseSession(first);
  EXPECT_EQ(ReadU32(first, &value), 0);
  QxHalvek_CloseSession(first);
  EXPECT_EQ(ReadU32(first, &value), QXHALVEK_ERROR_UNKNOWN_SESSION);
  EXPECT_EQ(qxtest::gLiveTestDevices.load(), 0);
}

TEST_F(Sessions, DifferentOpenOptionsGiveDifferentDevices) {
  const uint32_t plain = Open("TESTX", 0);
  const uint32_t skipping = Open("TESTX", QXHALVEK_OPEN_SKIP_MONITORING_OPTION);
  EXPECT_NE(plain, skipping);
  EXPECT_EQ(qxtest::gLiveTestDevices.load(), 2);
}

TEST_F(Sessions, CloseOfAnUnknownHandleReturnsSuccessAndChangesNothing) {
  const uint32_t handle = Open("TESTA");
  EXPECT_EQ(QxHalvek_CloseSession(handle + 7), 0);
  EXPECT_EQ(QxHalvek_CloseSession(0), 0);
  uint32_t value = 0;
  EXPECT_EQ(ReadU32(handle, &value), 0);
  EXPECT_EQ(value, 42u);
}

TEST_F(Sessions, ANameNoTypeAcceptsGivesInvalidArgumentAndHandleZero) {
  uint32_t handle = 77;
  EXPECT_EQ(QxHalvek_OpenSession_Advanced("NULL/NOTHING", QXHALVEK_OPEN_ALLOW_NETWORK, &handle),
            QXHALVEK_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(handle, 0u);
}

TEST_F(Sessions, ProbeOrderAndTheOutcomeOfEachCreateFunction) {
  uint32_t handle = 0;
  // A create error other than "not mine" ends the probe with that error.
  EXPECT_EQ(QxHalvek_OpenSession("FAIL1", &handle), QXHALVEK_ERROR_UNUSABLE_HARDWARE_DATA);
  EXPECT_EQ(handle, 0u);
  // The winner's warning is dropped.
  EXPECT_EQ(QxHalvek_OpenSession("WARN1", &handle), 0);
  EXPECT_NE(handle, 0u);
  // Of two types with one priority only the one linked first is ever asked.
  EXPECT_EQ(QxHalvek_OpenSession("SHADOWED1", &handle), 0);
  EXPECT_EQ(QxHalvek_OpenSession("FAILNOT", &handle), QXHALVEK_ERROR_UNUSABLE_HARDWARE_DATA);
  EXPECT_EQ(qxtest::gShadowedTypeCalls.load(), 0);
}

TEST_F(Sessions, AWarningOfAGetterIsReturnedPositiveWithTheValueWritten) {
  const uint32_t handle = Open("TESTW");
  uint32_t value = 0;
  EXPECT_EQ(QxHalvek_GetAttributeU32(handle, qxtest::kTestWarningU32, &value), QXHALVEK_WARNING_CHASSIS_NAME_SKIPPED);
  EXPECT_EQ(value, 7u);
}

TEST_F(Sessions, DefaultDeviceOperationsAreNotImplemented) {
  const uint32_t handle = Open("TESTD");
  double d = 0;
  uint64_t u64 = 0;
  EXPECT_EQ(QxHalvek_GetAttributeD64(handle, QXHALVEK_ATTR_SENSOR_TEMPERATURE, &d), QXHALVEK_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(QxHalvek_GetAttributeU64(handle, QXHALVEK_ATTR_TOTAL_VISIBLE_MEMORY, &u64), QXHALVEK_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(QxHalvek_SetIndexedAttributeD64(handle, 1, 0, 1.0), QXHALVEK_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(QxHalvek_SetIndexedAttributeU64(handle, 1, 0, 1), QXHALVEK_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(QxHalvek_SetIndexedAttributeSTR(handle, 1, 0, "x"), QXHALVEK_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(QxHalvek_SetIndexedAttributeU32(handle, qxtest::kTestSetU32, 0, 31), 0);
  uint32_t value = 0;
  EXPECT_EQ(QxHalvek_GetAttributeU32(handle, qxtest::kTestSetU32, &value), 0);
  EXPECT_EQ(value, 31u);
}

TEST_F(Sessions, IndexedAndPlainGettersPassTheIndex) {
  const uint32_t handle = Open("TESTI");
  uint32_t value = 0;
  EXPECT_EQ(QxHalvek_GetIndexedAttributeU32(handle, qxtest::kTestU32, 5, &value), 0);
  EXPECT_EQ(value, 47u);
  EXPECT_EQ(QxHalvek_GetAttributeU32(handle, qxtest::kTestU32, &value), 0);
  EXPECT_EQ(value, 42u);
}

// Every pointer is checked before the handle; unknown handles and handle 0
// give -25003.
TEST_F(Sessions, NullPointersAndUnknownHandles) {
  uint32_t handle = 0;
  uint32_t u32 = 0;
  uint64_t u64 = 0;
  double d64 = 0;
  char text[8];
  uint32_t size = sizeof text;
  EXPECT_EQ(QxHalvek_OpenSession(nullptr, &handle), QXHALVEK_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(QxHalvek_OpenSession("TEST", nullptr), QXHALVEK_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(QxHalvek_OpenSession_Advanced(nullptr, 0, &handle), QXHALVEK_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(QxHalvek_OpenSession_Advanced("TEST", 0, nullptr), QXHALVEK_ERROR_INVALID_ARGUMENT);
  for (uint32_t unknown : {0u, 1u, 0xFFFFFFFFu}) {
    EXPECT_EQ(QxHalvek_GetAttributeD64(unknown, 1, nullptr), QXHALVEK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QxHalvek_GetAttributeU32(unknown, 1, nullptr), QXHALVEK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QxHalvek_GetAttributeU64(unknown, 1, nullptr), QXHALVEK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QxHalvek_GetAttributeSTR(unknown, 1, nullptr, &size), QXHALVEK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QxHalvek_GetAttributeSTR(unknown, 1, text, nullptr), QXHALVEK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QxHalvek_GetIndexedAttributeD64(unknown, 1, 0, nullptr), QXHALVEK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QxHalvek_GetIndexedAttributeU32(unknown, 1, 0, nullptr), QXHALVEK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QxHalvek_GetIndexedAttributeU64(unknown, 1, 0, nullptr), QXHALVEK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QxHalvek_GetIndexedAttributeSTR(unknown, 1, 0, nullptr, &size), QXHALVEK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QxHalvek_GetIndexedAttributeSTR(unknown, 1, 0, text, nullptr), QXHALVEK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QxHalvek_SetIndexedAttributeSTR(unknown, 1, 0, nullptr), QXHALVEK_ERROR_INVALID_ARGUMENT);

    EXPECT_EQ(QxHalvek_GetAttributeD64(unknown, 1, &d64), QXHALVEK_ERROR_UNKNOWN_SESSION);
    EXPECT_EQ(QxHalvek_GetAttributeU32(unknown, 1, &u32), QXHALVEK_ERROR_UNKNOWN_SESSION);
    EXPECT_EQ(QxHalvek_GetAttributeU64(unknown, 1, &u64), QXHALVEK_ERROR_UNKNOWN_SESSION);
    EXPECT_EQ(QxHalvek_GetAttributeSTR(unknown, 1, text, &size), QXHALVEK_ERROR_UNKNOWN_SESSION);
    EXPECT_EQ(QxHalvek_GetIndexedAttributeD64(unknown, 1, 2, &d64), QXHALVEK_ERROR_UNKNOWN_SESSION);
    EXPECT_EQ(QxHalvek_GetIndexedAttributeU32(unknown, 1, 2, &u32), QXHALVEK_ERROR_UNKNOWN_SESSION);
    EXPECT_EQ(QxHalvek_GetIndexedAttributeU64(unknown, 1, 2, &u64), QXHALVEK_ERROR_UNKNOWN_SESSION);
    EXPECT_EQ(QxHalvek_GetIndexedAttributeSTR(unknown, 1, 2, text, &size), QXHALVEK_ERROR_UNKNOWN_SESSION);
    EXPECT_EQ(QxHalvek_SetIndexedAttributeD64(unknown, 1, 0, 1.5), QXHALVEK_ERROR_UNKNOWN_SESSION);
    EXPECT_EQ(QxHalvek_SetIndexedAttributeU32(unknown, 1, 0, 1), QXHALVEK_ERROR_UNKNOWN_SESSION);
    EXPECT_EQ(QxHalvek_SetIndexedAttributeU64(unknown, 1, 0, 1), QXHALVEK_ERROR_UNKNOWN_SESSION);
    EXPECT_EQ(QxHalvek_SetIndexedAttributeSTR(unknown, 1, 0, "v"), QXHALVEK_ERROR_UNKNOWN_SESSION);
  }
}

// A string written into a heap buffer of exactly the caller's size, so that
// the sanitizer sees any byte written beyond it.
struct tStringCase {
  uint32_t length;
  uint32_t bufferSize;
  int32_t expectedCode;
  uint32_t expectedSize;
};

class StringProtocol : public Sessions, public testing::WithParamInterface<tStringCase> {};

TEST_P(StringProtocol, WritesTheTextOnlyWhenItFits) {
  const uint32_t handle = Open("TESTS");
  const tStringCase c = GetParam();
  char* buffer = new char[c.bufferSize == 0 ? 1 : c.bufferSize];
  std::memset(buffer, '#', c.bufferSize == 0 ? 1 : c.bufferSize);
  uint32_t size = c.bufferSize;
  EXPECT_EQ(QxHalvek_GetIndexedAttributeSTR(handle, qxtest::kTestText, c.length, buffer, &size), c.expectedCode);
  EXPECT_EQ(size, c.expectedSize);
  if (c.expectedCode == 0) {
    EXPECT_EQ(std::strlen(buffer), c.length);
  } else {
    EXPECT_EQ(buffer[0], '#');
  }
  delete[] buffer;
}

INSTANTIATE_TEST_SUITE_P(Sizes, StringProtocol,
                         testing::Values(tStringCase{10, 11, 0, 11},
                                         tStringCase{10, 10, QXHALVEK_ERROR_BUFFER_TOO_SMALL, 11},
                                         tStringCase{10, 0, QXHALVEK_ERROR_BUFFER_TOO_SMALL, 11},
                                         tStringCase{0, 1, 0, 1}, tStringCase{0, 0, QXHALVEK_ERROR_BUFFER_TOO_SMALL, 1},
                                         tStringCase{300, 301, 0, 301}, tStringCase{10, 64, 0, 64}));

TEST_F(Sessions, AFailingStringGetterWritesNothing) {
  const uint32_t handle = Open("TESTF");
  char buffer[4] = {'#', '#', '#', '#'};
  uint32_t size = 0;  // even a too-small buffer reports the getter's error first
  EXPECT_EQ(QxHalvek_GetIndexedAttributeSTR(handle, qxtest::kTestText, 0xFFFF, buffer, &size),
            QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(buffer[0], '#');
}

TEST(LibraryVersion, AnsweredWithoutASessionForAnyHandleAndIndex) {
  // The project's version, with its terminator, in buffers of exactly that
  // size and one less.
  const uint32_t needed = sizeof QXHALVEK_VERSION_TEXT;
  for (uint32_t handle : {0u, 1u, 999u}) {
    char* exact = new char[needed];
    uint32_t size = needed;
    EXPECT_EQ(QxHalvek_GetIndexedAttributeSTR(handle, QXHALVEK_ATTR_LIBRARY_VERSION, handle * 3, exact, &size), 0);
    EXPECT_STREQ(exact, QXHALVEK_VERSION_TEXT);
    EXPECT_EQ(size, needed);
    delete[] exact;
  }
  std::vector<char> small(needed - 1, '#');
  uint32_t size = needed - 1;
  EXPECT_EQ(QxHalvek_GetAttributeSTR(0, QXHALVEK_ATTR_LIBRARY_VERSION, small.data(), &size),
            QXHALVEK_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(small[0], '#');
}

// A device is never destroyed while an attribute call on it runs: the close
// of its last session during the call hands the destruction to the call.
TEST_F(Sessions, ClosingTheLastSessionDuringACallKeepsTheDeviceAliveUntilTheCallEnds) {
  const uint32_t handle = Open("TESTBLOCK");
  qxtest::tHoldUp holdUp;
  qxtest::gBlockingHook = [&] { holdUp.Hold(); };
  uint32_t value = 0;
  int32_t code = 1;
  std::thread reader([&] { code = QxHalvek_GetAttributeU32(handle, qxtest::kTestBlocking, &value); });
  holdUp.WaitUntilHeld();
  QxHalvek_CloseSession(handle);
  uint32_t other = 0;
  EXPECT_EQ(QxHalvek_GetAttributeU32(handle, qxtest::kTestU32, &other), QXHALVEK_ERROR_UNKNOWN_SESSION);
  EXPECT_EQ(qxtest::gLiveTestDevices.load(), 1);
  // The call may still use the configuration wrapper, so it stays as well.
  EXPECT_NE(nQXHALVEK100::cDeviceManager::Instance().GetCfgApi(), nullptr);
  holdUp.Release();
  reader.join();
  qxtest::gBlockingHook = nullptr;
  EXPECT_EQ(code, 0);
  EXPECT_EQ(value, 99u);
  EXPECT_EQ(qxtest::gLiveTestDevices.load(), 0);
  EXPECT_EQ(nQXHALVEK100::cDeviceManager::Instance().GetCfgApi(), nullptr);
  EXPECT_EQ(Open("TESTAGAIN"), 1u);
  EXPECT_NE(nQXHALVEK100::cDeviceManager::Instance().GetCfgApi(), nullptr);
}

// A reading of one session never waits for the open or close of another,
// however long that takes: the other session is held up inside the create
// function of its device, or inside the destruction of its device.
class ReadingBesideAnotherSession : public Sessions, public testing::WithParamInterface<qxtest::tGateStep> {};

TEST_P(ReadingBesideAnotherSession, FinishesWhileTheOtherOpenOrCloseIsHeldUp) {
  const qxtest::tGateStep heldStep = GetParam();
  const uint32_t held = Open("TESTHELD");
  uint32_t gated = 0;
  if (heldStep == qxtest::tGateStep::kDestroy) gated = Open("TESTGATE");
  qxtest::tHoldUp holdUp;
  qxtest::gGateHook = [&](qxtest::tGateStep step) {
    if (step == heldStep) holdUp.Hold();
  };
  std::thread other([&] {
    if (heldStep == qxtest::tGateStep::kCreate) {
      QxHalvek_OpenSession("TESTGATE", &gated);
    } else {
      QxHalvek_CloseSession(gated);
    }
  });
  holdUp.WaitUntilHeld();
  auto reading = std::async(std::launch::async, [&] {
    uint32_t value = 0;
    return ReadU32(held, &value) == 0 && value == 42;
  });
  // A reading that waits for the other session cannot finish while that one
  // is held up; the limit only keeps such a failure from hanging the run.
  const bool finished = reading.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  holdUp.Release();
  other.join();
  qxtest::gGateHook = nullptr;
  EXPECT_TRUE(finished);
  EXPECT_TRUE(reading.get());
  if (heldStep == qxtest::tGateStep::kCreate) QxHalvek_CloseSession(gated);
  QxHalvek_CloseSession(held);
  EXPECT_EQ(qxtest::gLiveTestDevices.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(HeldUp, ReadingBesideAnotherSession,
                         testing::Values(qxtest::tGateStep::kCreate, qxtest::tGateStep::kDestroy),
                         [](const testing::TestParamInfo<qxtest::tGateStep>& step) {
                           return step.param == qxtest::tGateStep::kCreate ? "InItsOpen" : "InItsClose";
                         });

// Readers on several threads while another thread opens and closes sessions
// of the same resource; run under the sanitizers this shows no device is used
// after it is gone.
TEST_F(Sessions, ReadersAndClosersOnManyThreads) {
  constexpr int kReaders = 6;
  constexpr int kRounds = 300;
  const uint32_t anchor = Open("TESTSHARED");
  std::vector<std::thread> threads;
  std::vector<int> failures(kReaders, 0);
  for (int t = 0; t < kReaders; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        uint32_t value = 0;
        const int32_t code = QxHalvek_GetAttributeU32(anchor, qxtest::kTestU32, &value);
        if (code != 0 || value != 42) ++failures[static_cast<size_t>(t)];
      }
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      uint32_t handle = 0;
      QxHalvek_OpenSession("TESTCHURN", &handle);
      uint32_t value = 0;
      QxHalvek_GetAttributeU32(handle, qxtest::kTestU32, &value);
      QxHalvek_CloseSession(handle);
    }
  });
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kReaders; ++t) EXPECT_EQ(failures[static_cast<size_t>(t)], 0) << t;
  QxHalvek_CloseSession(anchor);
  EXPECT_EQ(qxtest::gLiveTestDevices.load(), 0);
}

TEST(SessionHandles, NeverZeroOnceTheLargestHandleIsTheLastNumber) {
  std::map<uint32_t, nQXHALVEK100::iDevice*> sessions;
  EXPECT_EQ(nQXHALVEK100::ChooseSessionHandle(sessions), 1u);
  sessions[5] = nullptr;
  EXPECT_EQ(nQXHALVEK100::ChooseSessionHandle(sessions), 6u);
  sessions[0xFFFFFFFFu] = nullptr;
  EXPECT_EQ(nQXHALVEK100::ChooseSessionHandle(sessions), 1u);
  sessions[1] = nullptr;
  sessions[2] = nullptr;
  EXPECT_EQ(nQXHALVEK100::ChooseSessionHandle(sessions), 3u);
}

}  // namespace
