// The WMI session on the system's own provider, checked against what the
// system itself says: WMI over COM under Windows (and Wine), /proc on Linux.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

#include "source/windows/cWmiSession.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using nQXHALVEK100::cWmiSession;
using nQXHALVEK100::FreshStatus;
using nQXHALVEK100::tStatus;

class SystemWmi : public testing::Test {
 protected:
  void SetUp() override {
    tStatus status = FreshStatus();
    session_ = std::make_unique<cWmiSession>(status);
    ASSERT_EQ(status.code, 0);
  }

  std::unique_ptr<cWmiSession> session_;
};

#ifndef _WIN32
// Values the running Linux system reports.
uint32_t CpuLinesOfStat() {
  std::ifstream stat("/proc/stat");
  uint32_t count = 0;
  for (std::string line; std::getline(stat, line);) {
    count += line.size() > 3 && line.compare(0, 3, "cpu") == 0 && line[3] >= '0' && line[3] <= '9';
  }
  return count;
}

uint64_t MemTotalKilobytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t value = 0;
  while (meminfo >> key >> value) {
    if (key == "MemTotal:") return value;
    meminfo.ignore(1000, '\n');
  }
  return 0;
}
#endif

TEST_F(SystemWmi, ProcessorCountNamesAndMemoryAreThoseOfThisComputer) {
  tStatus status = FreshStatus();
  uint32_t count = 0;
  std::string processor;
  std::string computer;
  std::string caption;
  uint64_t totalMemory = 0;
  uint64_t freeMemory = 0;
  session_->GetProcessorCount(&count, status);
  session_->GetProcessorName(0, processor, status);
  session_->GetCSName(computer, status);
  session_->GetCaption(caption, status);
  session_->GetTotalVisibleMemory(&totalMemory, status);
  session_->GetFreePhysicalMemory(&freeMemory, status);
  ASSERT_EQ(status.code, 0);
  EXPECT_GT(count, 0u);
  EXPECT_FALSE(processor.empty());
  EXPECT_FALSE(computer.empty());
  EXPECT_FALSE(caption.empty());
  EXPECT_GT(totalMemory, 0u);
  EXPECT_LE(freeMemory, totalMemory);
#ifndef _WIN32
  EXPECT_EQ(count, CpuLinesOfStat());
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(computer, host);
  const uint64_t expected = MemTotalKilobytes() * 1024;
  EXPECT_NEAR(static_cast<double>(totalMemory), static_cast<double>(expected), expected * 0.01);
#endif
}

TEST_F(SystemWmi, VoltageIsNotReportedByThisSystem) {
  // Neither Linux nor Wine has CurrentVoltage or VoltageCaps.
  tStatus status = FreshStatus();
  double volts = -1.0;
  session_->GetProcessorVoltage(0, &volts, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_SYSTEM_SERVICE);
}

TEST_F(SystemWmi, LoadIsAPercentageOrEndsWithADocumentedCode) {
  tStatus status = FreshStatus();
  double load = -1.0;
  session_->GetTotalLoad(&load, status);
#ifdef _WIN32
  // Under Wine the performance class has no instance (or the user is no
  // administrator); a real Windows answers.
  if (status.code != 0) {
    EXPECT_TRUE(status.code == QXHALVEK_ERROR_SYSTEM_SERVICE || status.code == QXHALVEK_ERROR_NOT_ADMINISTRATOR)
        << status.code;
    return;
  }
#endif
  ASSERT_EQ(status.code, 0);
  EXPECT_GE(load, 0.0);
  EXPECT_LE(load, 100.0);
}

// COM belongs to the thread that opened the session; on Linux there is no
// apartment, and any thread may read.
TEST_F(SystemWmi, AReadFromAnotherThreadBehavesAsTheSystemDoes) {
  tStatus status = FreshStatus();
  std::string computer;
  std::thread([&] { session_->GetCSName(computer, status); }).join();
#ifdef _WIN32
  EXPECT_EQ(status.code, QXHALVEK_ERROR_WMI_LOCATOR_FAILED);
#else
  EXPECT_EQ(status.code, 0);
  EXPECT_FALSE(computer.empty());
#endif
}

}  // namespace
