// The Linux provider of the controller's operating-system data, on copies of
// /proc/stat, /proc/cpuinfo, /proc/meminfo and /etc/os-release.
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "qxkavo/quarks/posix/osWmiData.h"
#include "source/windows/cWmiSession.h"
#include "tests/support/AllocationFailure.h"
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

// Running out of memory while a file is read gives -52000 and nothing half
// read: no count of the CPUs read so far, no name cut short, no fallback
// caption while the release file is there. A failed reading is not cached, so
// the next one gives the whole answer.
class ProcProviderOutOfMemory : public ProcProvider {
 protected:
  using tReading = std::function<std::string(nQXHALVEK100::cWmiSession&, nQXHALVEK100::tStatus&)>;

  ProcProviderOutOfMemory() {
    // Files of some size, so that reading them takes several allocations.
    std::string stat = "cpu  1 2 3 4 5 6 7 8 9 10\n";
    for (int cpu = 0; cpu < 15; ++cpu) stat += "cpu" + std::to_string(cpu) + " 11 22 33 44 55 66 77 88 99 0\n";
    qxtest::WriteTextFile(root_.Path() + "/proc/stat", stat + "intr 1 2 3\nctxt 4\n");
    qxtest::WriteTextFile(root_.Path() + "/etc/os-release",
                          "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\n"
                          "ID=debian\nHOME_URL=\"https://www.debian.org/\"\n"
                          "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
  }

  std::unique_ptr<nQXHALVEK100::cWmiSession> NewSession() {
    nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
    auto session = std::make_unique<nQXHALVEK100::cWmiSession>(
        nQXHALVEK100::nQXKAVO000::OsNewProcWmiDataProvider(root_.Path()), status);
    EXPECT_EQ(status.code, 0);
    return session;
  }

  void CheckEveryFailingAllocation(const char* what, const tReading& read) {
    nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
    const std::string whole = read(*NewSession(), status);
    ASSERT_EQ(status.code, 0) << what;
    bool reached = true;
    for (uint64_t nth = 1; reached && nth < 100000; ++nth) {
      auto session = NewSession();
      status = nQXHALVEK100::FreshStatus();
      std::string answer;
      reached = qxtest::WithNthAllocationFailing(nth, [&] { answer = read(*session, status); });
      if (status.code == 0) {
        EXPECT_EQ(answer, whole) << what << ", allocation " << nth << " failing";
      } else {
        EXPECT_EQ(status.code, QXHALVEK_ERROR_OUT_OF_MEMORY) << what << ", allocation " << nth << " failing";
      }
      status = nQXHALVEK100::FreshStatus();
      EXPECT_EQ(read(*session, status), whole) << what << " after allocation " << nth << " failed";
      EXPECT_EQ(status.code, 0) << what << " after allocation " << nth << " failed";
    }
    EXPECT_FALSE(reached) << what << " never completed";
  }
};

TEST_F(ProcProviderOutOfMemory, EveryReadingIsWholeOrFailsAndIsReadAgain) {
  using nQXHALVEK100::cWmiSession;
  using nQXHALVEK100::tStatus;
  const std::pair<const char*, tReading> readings[] = {
      {"processor count",
       [](cWmiSession& session, tStatus& status) {
         uint32_t count = 0;
         session.GetProcessorCount(&count, status);
         return std::to_string(count);
       }},
      {"caption",
       [](cWmiSession& session, tStatus& status) {
         std::string caption;
         session.GetCaption(caption, status);
         return caption;
       }},
      {"processor name",
       [](cWmiSession& session, tStatus& status) {
         std::string name;
         session.GetProcessorName(0, name, status);
         return name;
       }},
      {"free physical memory",
       [](cWmiSession& session, tStatus& status) {
         uint64_t bytes = 0;
         session.GetFreePhysicalMemory(&bytes, status);
         return std::to_string(bytes);
       }},
  };
  for (const auto& reading : readings) CheckEveryFailingAllocation(reading.first, reading.second);
}

}  // namespace
