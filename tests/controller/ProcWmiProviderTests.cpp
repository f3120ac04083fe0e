// The Linux provider of the controller's operating-system data, on copies of
// /proc/stat, /proc/cpuinfo, /proc/meminfo and /etc/os-release.
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "qxkavo/quarks/posix/osWmiData.h"
#include "tests/support/TestEnvironment.h"

namespace {

using nQXHALVEK100::nQXKAVO000::iWmiDataProvider;
using nQXHALVEK100::nQXKAVO000::tWmiOutcome;
using nQXHALVEK100::nQXKAVO000::tWmiQuery;
using tValue = nQXHALVEK100::nQXKAVO000::tWmiValue;
using tType = tValue::tType;

constexpr char kStat[] =
    "cpu  30 0 10 500 70 0 0 0 0 0\n"
    "cpu0 10 0 5 200 50 0 0 0 0 0\n"
    "cpu1 20 0 5 300 20 0 0 0 0 0\n"
    "intr 12345\n"
    "ctxt 999\n";

constexpr char kCpuInfo[] =
    "processor\t: 0\n"
    "vendor_id\t: GenuineTest\n"
    "model name\t: Test CPU @ 2.40GHz\n"
    "cpu MHz\t\t: 2394.6\n"
    "\n"
    "processor\t: 1\n"
    "vendor_id\t: OtherVendor\n"
    "model name\t: Second CPU\n"
    "cpu MHz\t\t: 800.000\n";

constexpr char kMemInfoWithoutAvailable[] =
    "MemTotal:        8000000 kB\n"
    "MemFree:         3000000 kB\n"
    "SwapTotal:       2000000 kB\n"
    "SwapFree:        1500000 kB\n";

class ProcProvider : public testing::Test {
 protected:
  ProcProvider() {
    std::filesystem::create_directories(root_.Path() + "/proc");
    std::filesystem::create_directories(root_.Path() + "/etc");
    qxtest::WriteTextFile(root_.Path() + "/proc/stat", kStat);
    qxtest::WriteTextFile(root_.Path() + "/proc/cpuinfo", kCpuInfo);
    qxtest::WriteTextFile(root_.Path() + "/proc/meminfo", kMemInfoWithoutAvailable);
    qxtest::WriteTextFile(root_.Path() + "/etc/os-release",
                          "NAME=\"Test\"\nPRETTY_NAME=\"Test Linux 12 \\\"bookworm\\\"\"\nID=test\n");
  }

  iWmiDataProvider& Provider() {
    if (!provider_) provider_.reset(nQXHALVEK100::nQXKAVO000::OsNewProcWmiDataProvider(root_.Path()));
    return *provider_;
  }

  tWmiOutcome Read(const char* className, uint32_t position, const char* property, tValue* value) {
    const tWmiQuery query{className, std::string("SELECT ") + property + " FROM " + className};
    return Provider().ReadInstance(query, position, &property, 1, value);
  }

  tValue Property(const char* className, uint32_t position, const char* property) {
    tValue value;
    EXPECT_EQ(Read(className, position, property, &value), tWmiOutcome::kOk) << className << "." << property;
    return value;
  }

  static uint64_t TicksIn100ns(uint64_t ticks) { return ticks * 10000000 / static_cast<uint64_t>(sysconf(_SC_CLK_TCK)); }

  qxtest::TemporaryFolder root_;
  std::unique_ptr<iWmiDataProvider> provider_;
};

TEST_F(ProcProvider, ProcessorCountAndCountersComeFromTheCpuLinesOfStat) {
  const tValue count = Property("Win32_ComputerSystem", 0, "NumberOfLogicalProcessors");
  EXPECT_EQ(count.type, tType::kInt32);
  EXPECT_EQ(count.signedValue, 2);

  const char* const properties[] = {"PercentProcessorTime", "TimeStamp_Sys100NS"};
  const tWmiQuery query{"Win32_PerfRawData_PerfOS_Processor",
                        "SELECT PercentProcessorTime, TimeStamp_Sys100NS FROM Win32_PerfRawData_PerfOS_Processor"};
  const uint64_t expectedIdle[] = {TicksIn100ns(250), TicksIn100ns(320), (TicksIn100ns(250) + TicksIn100ns(320)) / 2};
  for (uint32_t position = 0; position < 3; ++position) {
    tValue values[2];
    ASSERT_EQ(Provider().ReadInstance(query, position, properties, 2, values), tWmiOutcome::kOk) << position;
    EXPECT_EQ(values[0].type, tType::kString);
    EXPECT_EQ(values[0].text, std::to_string(expectedIdle[position])) << position;
    EXPECT_EQ(values[1].type, tType::kString);
    EXPECT_GT(std::stoull(values[1].text), 0u);
  }
  tValue beyond;
  EXPECT_EQ(Read("Win32_PerfRawData_PerfOS_Processor", 3, "PercentProcessorTime", &beyond), tWmiOutcome::kNoInstance);
}

TEST_F(ProcProvider, ProcessorPropertiesComeFromTheFirstProcessorOfCpuInfo) {
  EXPECT_EQ(Property("Win32_Processor", 0, "Name").text, "Test CPU @ 2.40GHz");
  EXPECT_EQ(Property("Win32_Processor", 0, "Manufacturer").text, "GenuineTest");
  const tValue clock = Property("Win32_Processor", 0, "CurrentClockSpeed");
  EXPECT_EQ(clock.type, tType::kUInt32);
  EXPECT_EQ(clock.unsignedValue, 2395u);
  EXPECT_EQ(Property("Win32_Processor", 0, "CurrentVoltage").type, tType::kAbsent);
  EXPECT_EQ(Property("Win32_Processor", 0, "VoltageCaps").type, tType::kAbsent);
  tValue second;
  EXPECT_EQ(Read("Win32_Processor", 1, "Name", &second), tWmiOutcome::kNoInstance);
}

TEST_F(ProcProvider, MemorySizesAreKilobyteStringsWithMemFreeStandingInForMemAvailable) {
  EXPECT_EQ(Property("Win32_OperatingSystem", 0, "TotalVisibleMemorySize").text, "8000000");
  EXPECT_EQ(Property("Win32_OperatingSystem", 0, "FreePhysicalMemory").text, "3000000");
  EXPECT_EQ(Property("Win32_OperatingSystem", 0, "TotalVirtualMemorySize").text, "10000000");
  EXPECT_EQ(Property("Win32_OperatingSystem", 0, "FreeVirtualMemory").text, "4500000");

  qxtest::WriteTextFile(root_.Path() + "/proc/meminfo",
                        "MemTotal: 100 kB\nMemFree: 10 kB\nMemAvailable: 40 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n");
  EXPECT_EQ(Property("Win32_OperatingSystem", 0, "FreePhysicalMemory").text, "40");
  EXPECT_EQ(Property("Win32_OperatingSystem", 0, "FreeVirtualMemory").text, "40");
}

TEST_F(ProcProvider, CaptionIsThePrettyNameElseTheKernelNameAndRelease) {
  EXPECT_EQ(Property("Win32_OperatingSystem", 0, "Caption").text, "Test Linux 12 \"bookworm\"");
  std::filesystem::remove(root_.Path() + "/etc/os-release");
  utsname system = {};
  ASSERT_EQ(uname(&system), 0);
  EXPECT_EQ(Property("Win32_OperatingSystem", 0, "Caption").text, std::string(system.sysname) + " " + system.release);

  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(Property("Win32_OperatingSystem", 0, "CSName").text, host);
}

TEST_F(ProcProvider, NamesMatchInAnyCaseAndUnknownClassesOrFilesFailTheQuery) {
  EXPECT_EQ(Property("win32_computersystem", 0, "numberoflogicalprocessors").signedValue, 2);
  EXPECT_EQ(Property("Win32_ComputerSystem", 0, "NumberOfProcessors").type, tType::kAbsent);
  tValue value;
  EXPECT_EQ(Read("Win32_BIOS", 0, "Version", &value), tWmiOutcome::kQueryFailed);
  EXPECT_EQ(Read("Win32_ComputerSystem", 1, "NumberOfLogicalProcessors", &value), tWmiOutcome::kNoInstance);
  std::filesystem::remove(root_.Path() + "/proc/stat");
  EXPECT_EQ(Read("Win32_ComputerSystem", 0, "NumberOfLogicalProcessors", &value), tWmiOutcome::kQueryFailed);
  EXPECT_EQ(Read("Win32_PerfRawData_PerfOS_Processor", 0, "PercentProcessorTime", &value), tWmiOutcome::kQueryFailed);
}

TEST_F(ProcProvider, ThereIsNoApartmentAndTheAdministratorCheckIsNeverAsked) {
  EXPECT_EQ(Provider().InitializeApartment(), nQXHALVEK100::nQXKAVO000::tApartmentOutcome::kNotNeeded);
  EXPECT_EQ(Provider().Connect(), tWmiOutcome::kOk);
  uint32_t major = 0;
  uint32_t minor = 0;
  ASSERT_TRUE(Provider().GetOsVersion(&major, &minor));
  EXPECT_LT(major, 6u);  // so processor load asks for no administrator
}

}  // namespace
