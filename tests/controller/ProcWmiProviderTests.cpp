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

// The first block is read to its end however it lies in the file: longer
// than one read, after blank lines, or without a blank line to end it.
TEST_F(ProcProvider, TheFirstProcessorsBlockIsTakenWholeWhateverItsLength) {
  const std::string longFlags = "flags\t\t: " + std::string(9000, 'f') + "\n";
  const std::string firstBlock = "processor\t: 0\nvendor_id\t: GenuineTest\n" + longFlags +
                                 "model name\t: Long CPU\n" + longFlags + "cpu MHz\t\t: 3100.5\n";
  const std::string secondBlock = "processor\t: 1\nvendor_id\t: Second\nmodel name\t: Second\ncpu MHz\t\t: 800\n";
  const struct {
    const char* name;
    std::string content;
    const char *model, *maker;  // "" where the block has none
    uint64_t megahertz;
  } cases[] = {
      {"longer than a read, then another block", firstBlock + "\n" + secondBlock, "Long CPU", "GenuineTest", 3101},
      {"after blank lines", "\n \t\r\n\n" + firstBlock + " \r\n" + secondBlock, "Long CPU", "GenuineTest", 3101},
      {"the whole file", firstBlock, "Long CPU", "GenuineTest", 3101},
      {"a line without a colon inside", "processor\t: 0\nbugs\nvendor_id\t: Maker\n\nmodel name\t: Next\n", "",
       "Maker", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    provider_.reset();
    qxtest::WriteTextFile(root_.Path() + "/proc/cpuinfo", c.content);
    EXPECT_EQ(Property("Win32_Processor", 0, "Name").text, c.model);
    EXPECT_EQ(Property("Win32_Processor", 0, "Manufacturer").text, c.maker);
    EXPECT_EQ(Property("Win32_Processor", 0, "CurrentClockSpeed").unsignedValue, c.megahertz);
  }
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

// One question of the provider, and its answer as text.
struct tQuestion {
  const char* className;
  uint32_t position;
  const char* property;
};

std::string AnswerText(const tValue& value) {
  switch (value.type) {
    case tType::kString:
      return value.text;
    case tType::kInt32:
      return std::to_string(value.signedValue);
    case tType::kUInt32:
      return std::to_string(value.unsignedValue);
    default:
      return "(type " + std::to_string(static_cast<int>(value.type)) + ")";
  }
}

constexpr tQuestion kCpu0Idle{"Win32_PerfRawData_PerfOS_Processor", 0, "PercentProcessorTime"};
constexpr tQuestion kCpu1Idle{"Win32_PerfRawData_PerfOS_Processor", 1, "PercentProcessorTime"};
constexpr tQuestion kCpu2Idle{"Win32_PerfRawData_PerfOS_Processor", 2, "PercentProcessorTime"};
constexpr tQuestion kCpu3Idle{"Win32_PerfRawData_PerfOS_Processor", 3, "PercentProcessorTime"};
constexpr tQuestion kProcessorCount{"Win32_ComputerSystem", 0, "NumberOfLogicalProcessors"};
constexpr tQuestion kProcessorName{"Win32_Processor", 0, "Name"};
constexpr tQuestion kProcessorMaker{"Win32_Processor", 0, "Manufacturer"};
constexpr tQuestion kProcessorClock{"Win32_Processor", 0, "CurrentClockSpeed"};
constexpr tQuestion kTotalMemory{"Win32_OperatingSystem", 0, "TotalVisibleMemorySize"};
constexpr tQuestion kFreeMemory{"Win32_OperatingSystem", 0, "FreePhysicalMemory"};

constexpr char kStatChanged[] =
    "cpu  60 0 20 900 90 0 0 0 0 0\n"
    "cpu0 30 0 10 400 60 0 0 0 0 0\n"
    "cpu1 30 0 10 500 30 0 0 0 0 0\n";
constexpr char kStatOfFourCpus[] =
    "cpu  0 0 0 0 0\n"
    "cpu0 1 0 1 100 0\n"
    "cpu1 1 0 1 200 0\n"
    "cpu2 1 0 1 300 0\n"
    "cpu3 1 0 1 400 0\n";
constexpr char kCpuInfoChanged[] =
    "processor\t: 0\nvendor_id\t: NewVendor\nmodel name\t: New CPU\ncpu MHz\t\t: 1200.4\n";
constexpr char kMemInfoChanged[] = "MemTotal: 700 kB\nMemFree: 70 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n";

class ProcProviderPasses : public ProcProvider {
 protected:
  tWmiOutcome Ask(const tQuestion& question, std::string* answer = nullptr) {
    tValue value;
    const tWmiOutcome outcome = Read(question.className, question.position, question.property, &value);
    if (answer != nullptr) *answer = AnswerText(value);
    return outcome;
  }

  std::string Answer(const tQuestion& question) {
    std::string answer;
    EXPECT_EQ(Ask(question, &answer), tWmiOutcome::kOk) << question.className << "." << question.property;
    return answer;
  }

  void Write(const char* file, const std::string& content) {
    const std::string path = root_.Path() + file;
    std::filesystem::remove_all(path);
    qxtest::WriteTextFile(path, content);
  }
};

// Within a pass every question is answered from one reading of its file; the
// same question asked again begins the next pass, and sees what the file
// holds then.
TEST_F(ProcProviderPasses, AQuestionAskedAgainSeesTheFileAsItIsThen) {
  const struct {
    tQuestion question;
    const char* file;
    const char* changed;
    std::string before, after;
  } cases[] = {
      {kCpu0Idle, "/proc/stat", kStatChanged, std::to_string(TicksIn100ns(250)), std::to_string(TicksIn100ns(460))},
      {kCpu2Idle, "/proc/stat", kStatChanged, std::to_string((TicksIn100ns(250) + TicksIn100ns(320)) / 2),
       std::to_string((TicksIn100ns(460) + TicksIn100ns(530)) / 2)},
      {kProcessorCount, "/proc/stat", kStatOfFourCpus, "2", "4"},
      {kProcessorName, "/proc/cpuinfo", kCpuInfoChanged, "Test CPU @ 2.40GHz", "New CPU"},
      {kProcessorClock, "/proc/cpuinfo", kCpuInfoChanged, "2395", "1200"},
      {kFreeMemory, "/proc/meminfo", kMemInfoChanged, "3000000", "70"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.question.className) + "." + c.question.property);
    provider_.reset();
    Write("/proc/stat", kStat);
    Write("/proc/cpuinfo", kCpuInfo);
    Write("/proc/meminfo", kMemInfoWithoutAvailable);
    EXPECT_EQ(Answer(c.question), c.before);
    Write(c.file, c.changed);
    EXPECT_EQ(Answer(c.question), c.after);
  }
}

// A reading that failed, or that answered with an error, is kept neither as
// a failure nor in place of the reading before it: the next question reads
// the file again, also one that the pass has not asked yet.
TEST_F(ProcProviderPasses, AFailedReadingOrAnErrorAnswerIsNotKept) {
  enum class tBreak { kMissing, kUnreadable, kWithout };  // kUnreadable: opens, but reading fails
  const struct {
    const char* name;
    const char* file;
    tBreak how;
    const char* without;  // for kWithout: a content that lacks the instance asked for
    tQuestion answered, failing;
    tWmiOutcome failure;
    const char* mended;
    tQuestion next;
    std::string expected;
  } cases[] = {
      {"stat missing", "/proc/stat", tBreak::kMissing, "", kCpu0Idle, kCpu0Idle, tWmiOutcome::kQueryFailed,
       kStatChanged, kCpu1Idle, std::to_string(TicksIn100ns(530))},
      {"stat unreadable", "/proc/stat", tBreak::kUnreadable, "", kCpu0Idle, kCpu0Idle, tWmiOutcome::kQueryFailed,
       kStatChanged, kCpu1Idle, std::to_string(TicksIn100ns(530))},
      {"stat without the processor", "/proc/stat", tBreak::kWithout, kStat, kCpu0Idle, kCpu3Idle,
       tWmiOutcome::kNoInstance, kStatOfFourCpus, kCpu2Idle, std::to_string(TicksIn100ns(300))},
      {"cpuinfo unreadable", "/proc/cpuinfo", tBreak::kUnreadable, "", kProcessorName, kProcessorName,
       tWmiOutcome::kQueryFailed, kCpuInfoChanged, kProcessorMaker, "NewVendor"},
      {"cpuinfo without a processor", "/proc/cpuinfo", tBreak::kWithout, "\n", kProcessorName, kProcessorName,
       tWmiOutcome::kNoInstance, kCpuInfoChanged, kProcessorMaker, "NewVendor"},
      {"meminfo unreadable", "/proc/meminfo", tBreak::kUnreadable, "", kTotalMemory, kTotalMemory,
       tWmiOutcome::kQueryFailed, kMemInfoChanged, kFreeMemory, "70"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    provider_.reset();
    Write("/proc/stat", kStat);
    Write("/proc/cpuinfo", kCpuInfo);
    Write("/proc/meminfo", kMemInfoWithoutAvailable);
    EXPECT_EQ(Ask(c.answered), tWmiOutcome::kOk);
    const std::string path = root_.Path() + c.file;
    std::filesystem::remove(path);
    if (c.how == tBreak::kUnreadable) std::filesystem::create_directory(path);
    if (c.how == tBreak::kWithout) qxtest::WriteTextFile(path, c.without);
    EXPECT_EQ(Ask(c.failing), c.failure);
    Write(c.file, c.mended);
    std::string answer;
    EXPECT_EQ(Ask(c.next, &answer), tWmiOutcome::kOk);
    EXPECT_EQ(answer, c.expected);
  }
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
