// The WMI session's logic over a scripted provider: converters, voltage
// rules, load arithmetic, caches, the administrator decision and the codes
// of each failing step.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <thread>

#include "source/windows/cWmiSession.h"
#include "tests/controller/ScriptedWmiProvider.h"

namespace {

using nQXHALVEK100::cWmiSession;
using nQXHALVEK100::FreshStatus;
using nQXHALVEK100::tStatus;
using nQXHALVEK100::nQXKAVO000::tApartmentOutcome;
using nQXHALVEK100::nQXKAVO000::tWmiOutcome;
using tValue = nQXHALVEK100::nQXKAVO000::tWmiValue;
using tType = tValue::tType;

constexpr char kProcessor[] = "Win32_Processor";
constexpr char kOperatingSystem[] = "Win32_OperatingSystem";

// ---- Converters ------------------------------------------------------------

struct ConversionCase {
  const char* name;
  tValue value;
  int64_t expected;  // as the converter's 64 bits
  int32_t code;
};

tValue Text(const char* text) { return tValue::String(text); }
tValue Signed(tType type, int64_t value) { return tValue::Signed(type, value); }
tValue Unsigned(tType type, uint64_t value) { return tValue::Unsigned(type, value); }
tValue Other(tType type) {
  tValue value;
  value.type = type;
  return value;
}

TEST(WmiConverters, ToUInt64TakesStringsAndTheWideUnsignedTypesOnly) {
  const ConversionCase cases[] = {
      {"decimal string", Text("4194304"), 4194304, 0},
      {"blanks and sign", Text(" \t+17kB"), 17, 0},
      {"negative string wraps", Text("-5"), -5, 0},
      {"no digits", Text("abc"), 0, 0},
      {"overflow saturates", Text("99999999999999999999"), std::numeric_limits<int64_t>::max(), 0},
      {"negative overflow saturates", Text("-99999999999999999999"), std::numeric_limits<int64_t>::min(), 0},
      {"uint16", Unsigned(tType::kUInt16, 65535), 65535, 0},
      {"uint32", Unsigned(tType::kUInt32, 4000000000u), 4000000000, 0},
      {"uint64", Unsigned(tType::kUInt64, UINT64_MAX), -1, 0},
      {"unsigned int", Unsigned(tType::kUInt, 7), 7, 0},
      {"uint8 is not taken", Unsigned(tType::kUInt8, 7), 0, QXHALVEK_ERROR_GENERAL_FAILURE},
      {"signed is not taken", Signed(tType::kInt32, 7), 0, QXHALVEK_ERROR_GENERAL_FAILURE},
      {"null", tValue::Null(), 0, QXHALVEK_ERROR_GENERAL_FAILURE},
      {"other", Other(tType::kOther), 0, QXHALVEK_ERROR_GENERAL_FAILURE},
  };
  for (const auto& c : cases) {
    tStatus status = FreshStatus();
    EXPECT_EQ(static_cast<int64_t>(nQXHALVEK100::ToUInt64(c.value, status)), c.expected) << c.name;
    EXPECT_EQ(status.code, c.code) << c.name;
  }
}

TEST(WmiConverters, ToInt64SignExtendsAndHandsEverythingElseToToUInt64) {
  const ConversionCase cases[] = {
      {"int8", Signed(tType::kInt8, -5), -5, 0},
      {"int16", Signed(tType::kInt16, -300), -300, 0},
      {"int32", Signed(tType::kInt32, -70000), -70000, 0},
      {"int64", Signed(tType::kInt64, std::numeric_limits<int64_t>::min()), std::numeric_limits<int64_t>::min(), 0},
      {"int", Signed(tType::kInt, 12), 12, 0},
      {"string", Text("-42"), -42, 0},
      {"uint32 through ToUInt64", Unsigned(tType::kUInt32, 2400), 2400, 0},
      {"null through ToUInt64", tValue::Null(), 0, QXHALVEK_ERROR_GENERAL_FAILURE},
      {"uint8 through ToUInt64", Unsigned(tType::kUInt8, 1), 0, QXHALVEK_ERROR_GENERAL_FAILURE},
  };
  for (const auto& c : cases) {
    tStatus status = FreshStatus();
    EXPECT_EQ(nQXHALVEK100::ToInt64(c.value, status), c.expected) << c.name;
    EXPECT_EQ(status.code, c.code) << c.name;
  }
}

TEST(WmiConverters, ToStringTakesOnlyStringsAndAConverterDoesNothingAfterAnError) {
  tStatus status = FreshStatus();
  std::string out = "kept";
  nQXHALVEK100::ToString(Signed(tType::kInt32, 1), out, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_GENERAL_FAILURE);
  EXPECT_EQ(out, "kept");
  EXPECT_STREQ(status.file, "source\\windows\\cWmiSession");

  nQXHALVEK100::ToString(Text("after the error"), out, status);
  EXPECT_EQ(out, "kept");
  EXPECT_EQ(nQXHALVEK100::ToUInt64(Unsigned(tType::kUInt32, 9), status), 0u);

  tStatus fresh = FreshStatus();
  nQXHALVEK100::ToString(Text("Intel(R) Core(TM)"), out, fresh);
  EXPECT_EQ(fresh.code, 0);
  EXPECT_EQ(out, "Intel(R) Core(TM)");
}

// ---- Load arithmetic ---------------------------------------------------------

TEST(WmiLoadArithmetic, ComputesOnlyForReadingsAtLeastATenthOfASecondApartAndInRange) {
  constexpr uint64_t kWrapNear = std::numeric_limits<uint64_t>::max() - 499999;  // 2^64 - 500000
  struct Case {
    const char* name;
    uint64_t lastStamp, lastIdle, stamp, idle;
    bool computes;
    double load;
  } cases[] = {
      {"first reading compares with zero", 0, 0, 4000000, 1000000, true, 75.0},
      {"exactly 0.1 s", 10000000, 500, 11000000, 500, true, 100.0},
      {"just under 0.1 s", 10000000, 500, 10999999, 500, false, 0.0},
      {"idle as long as the interval", 0, 0, 2000000, 2000000, true, 0.0},
      {"idle longer than the interval", 0, 0, 2000000, 2000001, false, 0.0},
      {"idle counter wrapped", 0, 5000, 2000000, 4000, false, 0.0},
      {"time stamp wrapped", kWrapNear, 0, 600000, 0, false, 0.0},
      {"time stamp went back", 9000000, 0, 1000000, 0, false, 0.0},
  };
  for (const auto& c : cases) {
    double load = -1.0;
    EXPECT_EQ(nQXHALVEK100::ComputeLoadBetween(c.lastStamp, c.lastIdle, c.stamp, c.idle, &load), c.computes)
        << c.name;
    EXPECT_DOUBLE_EQ(load, c.computes ? c.load : -1.0) << c.name;
  }
}

// ---- The session over a scripted provider -------------------------------------

class WmiSession : public testing::Test {
 protected:
  WmiSession() { script_->SetProcessorCount(4); }

  // The session on the script; expects its construction to succeed.
  cWmiSession& Session() {
    if (!session_) {
      tStatus status = FreshStatus();
      session_ = std::make_unique<cWmiSession>(new qxtest::ScriptedWmiProvider(script_), status);
      EXPECT_EQ(status.code, 0);
    }
    return *session_;
  }

  int32_t Load(uint32_t index, double* percent) {
    tStatus status = FreshStatus();
    Session().GetProcessorLoad(index, percent, status);
    return status.code;
  }
  int32_t TotalLoad(double* percent) {
    tStatus status = FreshStatus();
    Session().GetTotalLoad(percent, status);
    return status.code;
  }
  int32_t Voltage(double* volts) {
    tStatus status = FreshStatus();
    Session().GetProcessorVoltage(3, volts, status);
    return status.code;
  }

  std::shared_ptr<qxtest::WmiScript> script_ = std::make_shared<qxtest::WmiScript>();
  std::unique_ptr<cWmiSession> session_;
};

TEST_F(WmiSession, ProcessorLoadFollowsTheCountersOfItsOwnProcessor) {
  script_->SetCounters(2, 4000000, 1000000);
  double load = -1.0;
  EXPECT_EQ(Load(2, &load), 0);
  EXPECT_DOUBLE_EQ(load, 75.0);  // the first reading compares with zero counters
  EXPECT_EQ(script_->positions.back(), 2u);

  script_->SetCounters(2, 4999999, 1000000);  // less than 0.1 s later: the last value again
  EXPECT_EQ(Load(2, &load), 0);
  EXPECT_DOUBLE_EQ(load, 75.0);

  script_->SetCounters(2, 6000000, 1500000);  // 0.2 s, a quarter of it idle
  EXPECT_EQ(Load(2, &load), 0);
  EXPECT_DOUBLE_EQ(load, 75.0);
  script_->SetCounters(2, 7000000, 1600000);  // measured from the last computed reading
  EXPECT_EQ(Load(2, &load), 0);
  EXPECT_DOUBLE_EQ(load, 90.0);

  script_->SetCounters(2, 8000000, 100);  // the idle counter wrapped: keep the last value
  EXPECT_EQ(Load(2, &load), 0);
  EXPECT_DOUBLE_EQ(load, 90.0);

  // Another processor has a history of its own.
  script_->SetCounters(0, 8000000, 8000000);
  EXPECT_EQ(Load(0, &load), 0);
  EXPECT_DOUBLE_EQ(load, 0.0);
}

TEST_F(WmiSession, TotalLoadIsTheInstanceAfterTheProcessors) {
  script_->SetProcessorCount(1);
  script_->SetCounters(0, 2000000, 2000000);
  script_->SetCounters(1, 2000000, 500000);
  double load = -1.0;
  EXPECT_EQ(TotalLoad(&load), 0);
  EXPECT_EQ(script_->positions.back(), 1u);
  EXPECT_DOUBLE_EQ(load, 75.0);
  EXPECT_EQ(Load(0, &load), 0);
  EXPECT_DOUBLE_EQ(load, 0.0);
}

TEST_F(WmiSession, ProcessorLoadIndexIsCheckedAgainstTheCount) {
  double load = 0.0;
  EXPECT_EQ(Load(4, &load), QXHALVEK_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(Load(0xFFFFFFFF, &load), QXHALVEK_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(script_->QueriesOf("Win32_PerfRawData_PerfOS_Processor"), 0);
}

TEST_F(WmiSession, LoadCountersThatCannotBeReadEndWithASystemServiceError) {
  double load = 0.0;
  EXPECT_EQ(Load(1, &load), QXHALVEK_ERROR_SYSTEM_SERVICE);  // no counter instance at all
  script_->Set("Win32_PerfRawData_PerfOS_Processor", 1, "PercentProcessorTime", Text("100"));
  EXPECT_EQ(Load(1, &load), QXHALVEK_ERROR_SYSTEM_SERVICE);  // the time stamp is missing
  script_->SetCounters(1, 3000000, 0);
  script_->Set("Win32_PerfRawData_PerfOS_Processor", 1, "TimeStamp_Sys100NS", tValue::Null());
  EXPECT_EQ(Load(1, &load), QXHALVEK_ERROR_GENERAL_FAILURE);  // a value of no usable type
}

TEST_F(WmiSession, ProcessorLoadNeedsAnAdministratorFromWindows6On) {
  script_->SetCounters(0, 2000000, 0);
  double load = 0.0;
  EXPECT_EQ(Load(0, &load), 0);  // before 6: no check at all
  EXPECT_EQ(script_->administratorChecks, 0);

  script_->majorVersion = 6;
  script_->isAdministrator = false;
  EXPECT_EQ(Load(0, &load), QXHALVEK_ERROR_NOT_ADMINISTRATOR);
  EXPECT_EQ(TotalLoad(&load), QXHALVEK_ERROR_NOT_ADMINISTRATOR);
  script_->administratorCheckWorks = false;
  EXPECT_EQ(Load(0, &load), QXHALVEK_ERROR_SYSTEM_SERVICE);
  script_->administratorCheckWorks = true;
  script_->isAdministrator = true;
  EXPECT_EQ(Load(0, &load), 0);

  script_->versionKnown = false;
  EXPECT_EQ(Load(0, &load), QXHALVEK_ERROR_GENERAL_FAILURE);
}

TEST_F(WmiSession, ProcessorVoltageFromTheCurrentVoltageOrTheCapabilityBits) {
  struct Case {
    const char* name;
    tValue current;
    tValue capabilities;
    int32_t code;
    double volts;
  } cases[] = {
      {"bit 7 set: tenths of a volt", Signed(tType::kInt32, 0x8C), tValue(), 0, 1.2},
      {"bit 7 clear: capabilities decide", Signed(tType::kInt32, 0x05), Signed(tType::kInt32, 2), 0, 3.3},
      {"null current, 5 V capability", tValue::Null(), Signed(tType::kInt32, 1), 0, 5.0},
      {"bit 0 before bit 1", tValue::Null(), Signed(tType::kInt32, 3), 0, 5.0},
      {"2.9 V capability", tValue::Null(), Signed(tType::kInt32, 4), 0, 2.9},
      {"no known capability", tValue::Null(), Signed(tType::kInt32, 0), QXHALVEK_ERROR_SYSTEM_SERVICE, 0.0},
      {"no VoltageCaps", tValue::Null(), tValue(), QXHALVEK_ERROR_SYSTEM_SERVICE, 0.0},
      {"no CurrentVoltage", tValue(), Signed(tType::kInt32, 1), QXHALVEK_ERROR_SYSTEM_SERVICE, 0.0},
      {"current of no usable type", Other(tType::kOther), Signed(tType::kInt32, 1), QXHALVEK_ERROR_GENERAL_FAILURE,
       0.0},
  };
  for (const auto& c : cases) {
    script_->values.erase(std::make_tuple(std::string(kProcessor), 0u, std::string("CurrentVoltage")));
    script_->values.erase(std::make_tuple(std::string(kProcessor), 0u, std::string("VoltageCaps")));
    script_->Set(kProcessor, 0, "Name", Text("keeps the instance"));
    if (c.current.type != tType::kAbsent) script_->Set(kProcessor, 0, "CurrentVoltage", c.current);
    if (c.capabilities.type != tType::kAbsent) script_->Set(kProcessor, 0, "VoltageCaps", c.capabilities);
    double volts = -1.0;
    EXPECT_EQ(Voltage(&volts), c.code) << c.name;
    if (c.code == 0) {
      EXPECT_DOUBLE_EQ(volts, c.volts) << c.name;
    }
  }
}

TEST_F(WmiSession, ClockAndMemoryAreConvertedToHertzAndBytes) {
  script_->Set(kProcessor, 0, "CurrentClockSpeed", Unsigned(tType::kUInt32, 2400));
  script_->Set(kOperatingSystem, 0, "TotalVisibleMemorySize", Text("4194304"));
  script_->Set(kOperatingSystem, 0, "FreePhysicalMemory", Text("1024"));
  script_->Set(kOperatingSystem, 0, "TotalVirtualMemorySize", Unsigned(tType::kUInt64, 8388608));
  script_->Set(kOperatingSystem, 0, "FreeVirtualMemory", Text("0"));
  tStatus status = FreshStatus();
  uint64_t hertz = 0;
  Session().GetProcessorClock(7, &hertz, status);  // any index: the first processor
  EXPECT_EQ(hertz, 2400000000u);
  EXPECT_EQ(script_->positions.back(), 0u);
  uint64_t bytes[4] = {};
  Session().GetTotalVisibleMemory(&bytes[0], status);
  Session().GetFreePhysicalMemory(&bytes[1], status);
  Session().GetTotalVirtualMemory(&bytes[2], status);
  Session().GetFreeVirtualMemory(&bytes[3], status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(bytes[0], 4294967296u);
  EXPECT_EQ(bytes[1], 1048576u);
  EXPECT_EQ(bytes[2], 8589934592u);
  EXPECT_EQ(bytes[3], 0u);
  EXPECT_EQ(script_->queryTexts.back(), "SELECT FreeVirtualMemory FROM Win32_OperatingSystem");
}

TEST_F(WmiSession, NamesAreCachedButEveryReadStillConnects) {
  script_->Set(kOperatingSystem, 0, "CSName", Text("PXI-CTRL"));
  script_->Set(kOperatingSystem, 0, "Caption", Text("Some OS 10"));
  std::string name;
  std::string caption;
  tStatus status = FreshStatus();
  Session().GetCSName(name, status);
  Session().GetCaption(caption, status);
  script_->Set(kOperatingSystem, 0, "CSName", Text("RENAMED"));
  Session().GetCSName(name, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(name, "PXI-CTRL");
  EXPECT_EQ(caption, "Some OS 10");
  EXPECT_EQ(script_->QueriesOf("Win32_OperatingSystem"), 2);

  script_->connectOutcome = tWmiOutcome::kConnectFailed;
  tStatus failing = FreshStatus();
  name.clear();
  Session().GetCSName(name, failing);
  EXPECT_EQ(failing.code, QXHALVEK_ERROR_WMI_CONNECT_FAILED);
  EXPECT_EQ(name, "");
}

TEST_F(WmiSession, AFailedReadLeavesTheCacheEmptyAndIsTriedAgain) {
  script_->Set(kOperatingSystem, 0, "CSName", Signed(tType::kInt32, 5));
  std::string name;
  tStatus status = FreshStatus();
  Session().GetCSName(name, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_GENERAL_FAILURE);
  script_->Set(kOperatingSystem, 0, "CSName", Text("PXI-CTRL"));
  tStatus again = FreshStatus();
  Session().GetCSName(name, again);
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(name, "PXI-CTRL");
}

TEST_F(WmiSession, ProcessorCountIsCachedOnlyOnceItIsNotZero) {
  script_->SetProcessorCount(0);
  uint32_t count = 99;
  tStatus status = FreshStatus();
  Session().GetProcessorCount(&count, status);
  EXPECT_EQ(count, 0u);
  const int queriesAfterFirst = script_->QueriesOf("Win32_ComputerSystem");

  script_->SetProcessorCount(2);
  Session().GetProcessorCount(&count, status);
  EXPECT_EQ(count, 2u);
  script_->SetProcessorCount(8);
  Session().GetProcessorCount(&count, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(script_->QueriesOf("Win32_ComputerSystem"), queriesAfterFirst + 1);
  EXPECT_EQ(script_->queryTexts.front(), "SELECT * FROM Win32_ComputerSystem");

  // The history was made for a count of 0; loads of the later processors
  // still have entries of their own.
  script_->SetCounters(1, 2000000, 1000000);
  script_->SetCounters(2, 2000000, 0);
  double load = 0.0;
  EXPECT_EQ(Load(1, &load), 0);
  EXPECT_DOUBLE_EQ(load, 50.0);
  EXPECT_EQ(TotalLoad(&load), 0);
  EXPECT_DOUBLE_EQ(load, 100.0);
}

TEST_F(WmiSession, ProcessorCountFallsBackToNumberOfProcessors) {
  script_->values.clear();
  script_->Set("Win32_ComputerSystem", 0, "NumberOfProcessors", Unsigned(tType::kUInt32, 3));
  uint32_t count = 0;
  tStatus status = FreshStatus();
  Session().GetProcessorCount(&count, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(count, 3u);
}

TEST_F(WmiSession, EachFailingStepHasItsCode) {
  struct Case {
    const char* name;
    tWmiOutcome connect;
    const char* failingClass;
    tWmiOutcome query;
    int32_t code;
  } cases[] = {
      {"locator", tWmiOutcome::kLocatorFailed, "", tWmiOutcome::kOk, QXHALVEK_ERROR_WMI_LOCATOR_FAILED},
      {"connection", tWmiOutcome::kConnectFailed, "", tWmiOutcome::kOk, QXHALVEK_ERROR_WMI_CONNECT_FAILED},
      {"proxy security", tWmiOutcome::kSecurityFailed, "", tWmiOutcome::kOk, QXHALVEK_ERROR_WMI_SECURITY_FAILED},
      {"query", tWmiOutcome::kOk, kProcessor, tWmiOutcome::kQueryFailed, QXHALVEK_ERROR_SYSTEM_SERVICE},
      {"enumeration", tWmiOutcome::kOk, kProcessor, tWmiOutcome::kEnumerationFailed, QXHALVEK_ERROR_SYSTEM_SERVICE},
      {"no object", tWmiOutcome::kOk, kProcessor, tWmiOutcome::kNoInstance, QXHALVEK_ERROR_INVALID_ARGUMENT},
      {"no memory", tWmiOutcome::kOk, kProcessor, tWmiOutcome::kOutOfMemory, QXHALVEK_ERROR_OUT_OF_MEMORY},
  };
  Session();
  script_->Set(kProcessor, 0, "Name", Text("CPU"));
  for (const auto& c : cases) {
    script_->connectOutcome = c.connect;
    script_->queryOutcomes.clear();
    script_->queryOutcomes[c.failingClass] = c.query;
    std::string name = "untouched";
    tStatus status = FreshStatus();
    Session().GetProcessorName(0, name, status);
    EXPECT_EQ(status.code, c.code) << c.name;
    EXPECT_EQ(name, "untouched") << c.name;
  }
  EXPECT_EQ(script_->connects, script_->disconnects);  // every connection was released
}

TEST_F(WmiSession, MissingObjectsAndPropertiesOfEachKindOfRead) {
  std::string name;
  tStatus noObject = FreshStatus();
  Session().GetProcessorManufacturer(0, name, noObject);
  EXPECT_EQ(noObject.code, QXHALVEK_ERROR_INVALID_ARGUMENT);

  script_->Set(kProcessor, 0, "Name", Text("CPU"));
  tStatus noProperty = FreshStatus();
  Session().GetProcessorManufacturer(0, name, noProperty);
  EXPECT_EQ(noProperty.code, QXHALVEK_ERROR_SYSTEM_SERVICE);

  script_->Set(kProcessor, 0, "Manufacturer", tValue::Null());
  tStatus notAString = FreshStatus();
  Session().GetProcessorManufacturer(0, name, notAString);
  EXPECT_EQ(notAString.code, QXHALVEK_ERROR_GENERAL_FAILURE);
}

TEST(WmiSessionLifetime, ConstructionMakesTheHistoryAndInitialisesComOnItsThread) {
  auto script = std::make_shared<qxtest::WmiScript>();
  script->SetProcessorCount(2);
  {
    tStatus status = FreshStatus();
    cWmiSession session(new qxtest::ScriptedWmiProvider(script), status);
    EXPECT_EQ(status.code, 0);
  }
  EXPECT_EQ(script->uninitialisations, 1);
  EXPECT_TRUE(script->providerDestroyed);
}

TEST(WmiSessionLifetime, ComThatCannotBeInitialisedFailsTheConstruction) {
  auto script = std::make_shared<qxtest::WmiScript>();
  script->SetProcessorCount(2);
  script->apartment = tApartmentOutcome::kFailed;
  {
    tStatus status = FreshStatus();
    cWmiSession session(new qxtest::ScriptedWmiProvider(script), status);
    EXPECT_EQ(status.code, QXHALVEK_ERROR_COM_INIT_FAILED);
  }
  EXPECT_EQ(script->uninitialisations, 0);
  EXPECT_TRUE(script->providerDestroyed);
}

TEST(WmiSessionLifetime, AThreadInAnotherApartmentIsLeftAsItWas) {
  auto script = std::make_shared<qxtest::WmiScript>();
  script->SetProcessorCount(2);
  script->apartment = tApartmentOutcome::kChangedMode;
  {
    tStatus status = FreshStatus();
    cWmiSession session(new qxtest::ScriptedWmiProvider(script), status);
    EXPECT_EQ(status.code, 0);
  }
  EXPECT_EQ(script->uninitialisations, 0);
}

TEST(WmiSessionLifetime, ASessionDestroyedOnAnotherThreadLeavesThatThreadsComAlone) {
  auto script = std::make_shared<qxtest::WmiScript>();
  script->SetProcessorCount(2);
  tStatus status = FreshStatus();
  auto session = std::make_unique<cWmiSession>(new qxtest::ScriptedWmiProvider(script), status);
  ASSERT_EQ(status.code, 0);
  std::thread([&session] { session.reset(); }).join();
  EXPECT_EQ(script->uninitialisations, 0);
  EXPECT_TRUE(script->providerDestroyed);
}

TEST(WmiSessionLifetime, AProcessorCountThatCannotBeReadFailsTheConstruction) {
  auto script = std::make_shared<qxtest::WmiScript>();
  tStatus status = FreshStatus();
  cWmiSession session(new qxtest::ScriptedWmiProvider(script), status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_SYSTEM_SERVICE);  // no Win32_ComputerSystem object
}

TEST(WmiSessionLifetime, ARecordThatAlreadyHoldsAnErrorBuildsNothingButStillOwnsTheProvider) {
  auto script = std::make_shared<qxtest::WmiScript>();
  {
    tStatus status = FreshStatus();
    status.code = -1;
    cWmiSession session(new qxtest::ScriptedWmiProvider(script), status);
    EXPECT_EQ(status.code, -1);
    EXPECT_TRUE(script->queryTexts.empty());
  }
  EXPECT_TRUE(script->providerDestroyed);
}

}  // namespace
