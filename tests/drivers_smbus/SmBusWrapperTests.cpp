// The SMBus library wrapper and the process-wide SMBus lock, against the
// simulated SMBus library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pxismbuswrapper/cPxiSmBusWrapper.h"
#include "sim/common/SimCodes.h"
#include "tests/drivers_smbus/SmBusModels.h"
#include "tests/drivers_smbus/StandInProbe.h"
#include "tests/support/TestEnvironment.h"

namespace nQXHALVEK100 {
namespace {
using ::testing::ElementsAre;

constexpr char kWrapperFile[] = "pxismbuswrapper\\cPxiSmBusWrapper";
constexpr int32_t kInjected = -4711;

// A transfer on another thread, joined before returning: it hangs (and the
// test times out) when the calling thread or anyone else still holds the
// SMBus lock.
int32_t ReadOnAnotherThread(cPxiSmBusWrapper& wrapper, uint8_t address, uint8_t command) {
  int32_t code = 1;
  std::thread reader([&] {
    tStatus local = FreshStatus();
    uint8_t value = 0;
    wrapper.ReadByte(address, command, &value, local);
    code = local.code;
  });
  reader.join();
  return code;
}

class SmBusWrapperTest : public ::testing::Test {
 protected:
  explicit SmBusWrapperTest(const std::string& faults = "") : system_(qxtest::SmBusModel(faults)) {}

  void OpenChassisBus() {
    wrapper_.Open("QXSMBUS::CHASSIS1", status_);
    ASSERT_EQ(status_.code, 0);
    probe_.ClearLog();
  }

  qxtest::SimulatedSystem system_;
  qxtest::StandInProbe probe_{qxtest::kSmBusLibrary};
  tStatus status_ = FreshStatus();
  cPxiSmBusWrapper wrapper_{status_};
};

TEST_F(SmBusWrapperTest, OpensTheNamedBusAndEnablesItUnderTheLock) {
  ASSERT_TRUE(probe_.Loaded());
  ASSERT_EQ(status_.code, 0);
  EXPECT_EQ(wrapper_.BusHandle(), 0u);
  wrapper_.Open("QXSMBUS::SYSTEM", status_);
  EXPECT_EQ(status_.code, 0);
  EXPECT_NE(wrapper_.BusHandle(), 0u);
  EXPECT_THAT(probe_.Log(), ElementsAre("QXSMBUS::SYSTEM Open -> 0", "QXSMBUS::SYSTEM SetAttribute 1001=1 -> 0"));
  uint32_t enabled = 0;
  wrapper_.GetAttribute(nSmBus::kAttributeEnable, &enabled, status_);
  EXPECT_EQ(enabled, 1u);
  EXPECT_EQ(wrapper_.Entries().Close(wrapper_.BusHandle()), 0);
}

TEST_F(SmBusWrapperTest, OpenOnABusTheLibraryRejectsRecordsItsCodeAndDoesNotEnableTheBus) {
  wrapper_.Open("QXSMBUS::NOSUCHBUS", status_);
  EXPECT_EQ(status_.code, qxsim::kNotFound);
  EXPECT_STREQ(status_.component, "qxHalvek");
  EXPECT_STREQ(status_.file, kWrapperFile);
  EXPECT_EQ(wrapper_.BusHandle(), 0u);
  EXPECT_EQ(probe_.Calls("QXSMBusSetAttribute"), 0u);
  EXPECT_EQ(ReadOnAnotherThread(wrapper_, 0x58, 0x40),
            qxsim::kUnknownSession);  // the lock is free; the bus is not open
}

TEST_F(SmBusWrapperTest, PassesAddressesCommandsFlagsAndBlockCountsThrough) {
  OpenChassisBus();
  wrapper_.QuickWrite(0xE0, status_);
  wrapper_.SendByte(0xE0, 4, 0, status_);
  uint8_t channel = 0;
  wrapper_.ReceiveByte(0xE0, 1, &channel, status_);
  uint8_t mask = 0;
  wrapper_.ReadByte(0x58, 0x40, &mask, status_);
  uint16_t word = 0;
  wrapper_.ReadWord(0x58, 0x22, &word, status_);
  uint8_t block[255] = {};
  uint32_t count = sizeof block;
  wrapper_.ReadBlock(0x58, 0x02, &count, block, status_);
  EXPECT_EQ(status_.code, 0);
  EXPECT_EQ(channel, 4);
  EXPECT_EQ(mask, 0x0F);
  EXPECT_EQ(word, 192);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), count), "PXIe-1092");
  EXPECT_THAT(probe_.Log(),
              ElementsAre("QXSMBUS::CHASSIS1 QuickWrite 0xE0 -> 0", "QXSMBUS::CHASSIS1 SendByte 0xE0 0x04 pec=0 -> 0",
                          "QXSMBUS::CHASSIS1 ReceiveByte 0xE0 pec=1 -> 0", "QXSMBUS::CHASSIS1 ReadByte 0x58 0x40 -> 0",
                          "QXSMBUS::CHASSIS1 ReadWord 0x58 0x22 -> 0", "QXSMBUS::CHASSIS1 ReadBlock 0x58 0x02 -> 0"));
}

// A failed read, whether the library refuses it or no device answers, leaves
// the caller's data untouched, records the library's code, and leaves the
// SMBus lock free.
struct tFailedRead {
  const char* name;
  std::function<void(cPxiSmBusWrapper&, uint8_t address, uint8_t* data, tStatus&)> read;
};

void PrintTo(const tFailedRead& read, std::ostream* out) { *out << read.name; }

class FailedReadTest : public SmBusWrapperTest, public ::testing::WithParamInterface<tFailedRead> {
 protected:
  FailedReadTest()
      : SmBusWrapperTest(R"("QXSMBusReadByte": [{"result": -4711, "address": 88}],
                            "QXSMBusReadWord": [{"result": -4711, "address": 88}],
                            "QXSMBusReceiveByte": [{"result": -4711, "address": 88}])") {}
};

TEST_P(FailedReadTest, LeavesTheDataUntouchedAndTheLockFree) {
  OpenChassisBus();
  for (const auto& [address, expected] : {std::pair<uint8_t, int32_t>{0x58, kInjected}, {0x70, qxsim::kUnreachable}}) {
    tStatus status = FreshStatus();
    uint8_t data[2] = {0xA5, 0x5A};
    GetParam().read(wrapper_, address, data, status);
    EXPECT_EQ(status.code, expected);
    EXPECT_STREQ(status.file, kWrapperFile);
    EXPECT_EQ(data[0], 0xA5);
    EXPECT_EQ(data[1], 0x5A);
    EXPECT_EQ(ReadOnAnotherThread(wrapper_, 0x5C, 0x40), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryRead, FailedReadTest,
    ::testing::Values(
        tFailedRead{"ReadByte",
                    [](cPxiSmBusWrapper& w, uint8_t a, uint8_t* d, tStatus& s) { w.ReadByte(a, 0x40, d, s); }},
        tFailedRead{"ReadWord",
                    [](cPxiSmBusWrapper& w, uint8_t a, uint8_t* d, tStatus& s) {
                      uint16_t word = 0x5AA5;
                      w.ReadWord(a, 0x20, &word, s);
                      if (word != 0x5AA5) d[0] = 0;
                    }},
        tFailedRead{"ReceiveByte",
                    [](cPxiSmBusWrapper& w, uint8_t a, uint8_t* d, tStatus& s) { w.ReceiveByte(a, 0, d, s); }}),
    [](const ::testing::TestParamInfo<tFailedRead>& param) { return std::string(param.param.name); });

TEST_F(SmBusWrapperTest, EveryOperationIsSkippedOnARecordThatHoldsAnError) {
  OpenChassisBus();
  tStatus failed = FreshStatus();
  failed.code = -1;
  uint8_t byte = 7;
  uint16_t word = 7;
  uint32_t count = 1;
  wrapper_.QuickWrite(0xE0, failed);
  wrapper_.SendByte(0xE0, 4, 0, failed);
  wrapper_.ReceiveByte(0xE0, 0, &byte, failed);
  wrapper_.ReadByte(0x58, 0x40, &byte, failed);
  wrapper_.ReadWord(0x58, 0x20, &word, failed);
  wrapper_.ReadBlock(0x58, 0x01, &count, &byte, failed);
  wrapper_.GetAttribute(nSmBus::kAttributeEnable, &count, failed);
  wrapper_.Lock(failed);
  wrapper_.Unlock(failed);
  EXPECT_EQ(failed.code, -1);
  EXPECT_TRUE(probe_.Log().empty());
  EXPECT_EQ(ReadOnAnotherThread(wrapper_, 0x5C, 0x40), 0);
}

TEST_F(SmBusWrapperTest, NullOutputsAreRejectedWithoutReachingTheLibrary) {
  OpenChassisBus();
  const std::vector<std::function<void(tStatus&)>> calls = {
      [&](tStatus& s) { wrapper_.ReceiveByte(0x98, 0, nullptr, s); },
      [&](tStatus& s) { wrapper_.ReadByte(0x58, 0x40, nullptr, s); },
      [&](tStatus& s) { wrapper_.ReadWord(0x58, 0x20, nullptr, s); },
      [&](tStatus& s) {
        uint8_t block[4];
        wrapper_.ReadBlock(0x58, 0x01, nullptr, block, s);
      },
      [&](tStatus& s) {
        uint32_t count = 4;
        wrapper_.ReadBlock(0x58, 0x01, &count, nullptr, s);
      },
      [&](tStatus& s) { wrapper_.GetAttribute(101, nullptr, s); },
      [&](tStatus& s) { wrapper_.SetAttribute(1001, nullptr, s); },
      [&](tStatus& s) { wrapper_.Open(nullptr, s); },
  };
  for (const auto& call : calls) {
    tStatus status = FreshStatus();
    call(status);
    EXPECT_EQ(status.code, QXHALVEK_ERROR_INVALID_PARAMETER);
  }
  EXPECT_TRUE(probe_.Log().empty());
}

// The lock bracket: the holder's own transfers run at once (the lock is
// re-entrant), another thread's transfer on another bus reaches the library
// only after Unlock.
TEST_F(SmBusWrapperTest, AThreadHoldingTheLockRunsTransfersWhileAnotherThreadsTransferWaitsUntilUnlock) {
  OpenChassisBus();
  cPxiSmBusWrapper other(status_);
  other.Open("QXSMBUS::CHASSIS2", status_);
  ASSERT_EQ(status_.code, 0);
  probe_.ClearLog();

  wrapper_.Lock(status_);
  ASSERT_EQ(status_.code, 0);
  std::atomic<bool> started{false};
  int32_t otherCode = 1;
  std::thread waiter([&] {
    tStatus local = FreshStatus();
    uint8_t mask = 0;
    started = true;
    other.ReadByte(0x5C, 0x40, &mask, local);
    otherCode = local.code;
  });
  while (!started) std::this_thread::yield();
  constexpr int kTransfers = 20;  // plenty of time for the waiter to reach the lock
  for (int i = 0; i < kTransfers; ++i) {
    uint8_t value = 0;
    wrapper_.SendByte(0xE0, 4, 0, status_);
    wrapper_.ReadByte(0x58, 0x40, &value, status_);
  }
  EXPECT_EQ(status_.code, 0);
  wrapper_.Unlock(status_);
  waiter.join();
  EXPECT_EQ(status_.code, 0);
  EXPECT_EQ(otherCode, 0);

  const std::vector<std::string> log = probe_.Log();
  ASSERT_EQ(log.size(), 2u * kTransfers + 3);
  EXPECT_EQ(log.front(), "QXSMBUS::CHASSIS1 Lock -> 0");
  EXPECT_EQ(log[log.size() - 2], "QXSMBUS::CHASSIS1 Unlock -> 0");
  EXPECT_EQ(log.back(), "QXSMBUS::CHASSIS2 ReadByte 0x5C 0x40 -> 0");
  EXPECT_EQ(other.Entries().Close(other.BusHandle()), 0);
}

class LockFaultTest : public SmBusWrapperTest {
 protected:
  LockFaultTest()
      : SmBusWrapperTest(R"("QXSMBusLock": [{"result": -4711, "times": 1}],
                            "QXSMBusUnlock": [{"result": -4712, "times": 1}])") {}
};

TEST_F(LockFaultTest, AFailedLockLeavesTheLockReleasedAndAFailedUnlockStillReleasesIt) {
  OpenChassisBus();
  wrapper_.Lock(status_);
  EXPECT_EQ(status_.code, kInjected);
  EXPECT_EQ(ReadOnAnotherThread(wrapper_, 0x5C, 0x40), 0);

  tStatus second = FreshStatus();
  wrapper_.Lock(second);
  EXPECT_EQ(second.code, 0);
  wrapper_.Unlock(second);
  EXPECT_EQ(second.code, -4712);
  EXPECT_EQ(ReadOnAnotherThread(wrapper_, 0x5C, 0x40), 0);
}

// A failure inside the bracket must not keep the bus locked: Unlock on the
// same record still ends the bracket (and asks the library to unlock).
TEST_F(SmBusWrapperTest, UnlockEndsTheBracketEvenOnARecordThatHoldsAFailureFromInside) {
  OpenChassisBus();
  wrapper_.Lock(status_);
  uint8_t value = 0;
  wrapper_.ReadByte(0x70, 0x00, &value, status_);
  EXPECT_EQ(status_.code, qxsim::kUnreachable);
  wrapper_.Unlock(status_);
  EXPECT_EQ(status_.code, qxsim::kUnreachable);
  EXPECT_EQ(ReadOnAnotherThread(wrapper_, 0x5C, 0x40), 0);
  EXPECT_THAT(probe_.Log(),
              ElementsAre("QXSMBUS::CHASSIS1 Lock -> 0", "QXSMBUS::CHASSIS1 ReadByte 0x70 0x00 -> -319006",
                          "QXSMBUS::CHASSIS1 Unlock -> 0", "QXSMBUS::CHASSIS1 ReadByte 0x5C 0x40 -> 0"));
}

TEST_F(SmBusWrapperTest, UnlockWithoutABracketLeavesTheLockAloneAndReportsTheLibrarysAnswer) {
  OpenChassisBus();
  wrapper_.Unlock(status_);
  EXPECT_EQ(status_.code, qxsim::kBusNotLocked);
  EXPECT_EQ(ReadOnAnotherThread(wrapper_, 0x5C, 0x40), 0);
}

// The library's own bus lock holds back calls through other handles of the
// same bus until the holder unlocks, whatever the process-wide lock does.
TEST_F(SmBusWrapperTest, TheLibrarysBusLockHoldsBackOtherHandlesOfTheSameBus) {
  OpenChassisBus();
  cPxiSmBusWrapper other(status_);
  other.Open("QXSMBUS::CHASSIS1", status_);
  ASSERT_EQ(status_.code, 0);
  probe_.ClearLog();
  const auto& entries = wrapper_.Entries();
  ASSERT_EQ(entries.Lock(wrapper_.BusHandle()), 0);
  std::atomic<bool> started{false};
  int32_t otherResult = 1;
  std::thread waiter([&] {
    uint8_t mask = 0;
    started = true;
    otherResult = entries.ReadByte(other.BusHandle(), 0x5C, 0x40, 0, &mask);
  });
  while (!started) std::this_thread::yield();
  uint8_t value = 0;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(entries.ReadByte(wrapper_.BusHandle(), 0x58, 0x40, 0, &value), 0);
  EXPECT_EQ(entries.Unlock(other.BusHandle()), qxsim::kBusNotLocked);  // only the holder unlocks
  EXPECT_EQ(entries.Unlock(wrapper_.BusHandle()), 0);
  waiter.join();
  EXPECT_EQ(otherResult, 0);
  EXPECT_EQ(probe_.Log().back(), "QXSMBUS::CHASSIS1 ReadByte 0x5C 0x40 -> 0");
  EXPECT_EQ(entries.Close(other.BusHandle()), 0);
  EXPECT_EQ(entries.Close(wrapper_.BusHandle()), 0);
}

}  // namespace
}  // namespace nQXHALVEK100
