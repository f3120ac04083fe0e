// Processor, memory and operating-system data of the local computer, read
// through WMI (or, on Linux, through a provider that answers the same classes
// and properties), with processor load computed from raw counters. One
// session belongs to each controller device.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "pxidrivertools/StatusChainedAllocators.h"
#include "qxkavo/quarks/osSync.h"
#include "qxkavo/quarks/osWmiData.h"

namespace nQXHALVEK100 {

// The conversions of WMI property values. A string is parsed as a signed
// 64-bit decimal number (leading blanks and a sign allowed, parsing stops at
// the first other character, saturating on overflow).
// ToUInt64: a parsed string (a negative number wraps round), and the unsigned
// 16-, 32- and 64-bit types and unsigned int as they are; any other type
// records QXHALVEK_ERROR_GENERAL_FAILURE and gives 0.
uint64_t ToUInt64(const nQXKAVO000::tWmiValue& value, tStatus& status);
// ToInt64: the signed types sign-extended; every other type goes to ToUInt64.
int64_t ToInt64(const nQXKAVO000::tWmiValue& value, tStatus& status);
// ToString: only a string; any other type records
// QXHALVEK_ERROR_GENERAL_FAILURE.
void ToString(const nQXKAVO000::tWmiValue& value, std::string& out, tStatus& status);

// The load between two readings of a processor's counters, or false when the
// readings are closer than 0.1 s, out of order, or the idle counter advanced
// more than the clock (which keeps every load between 0 and 100). All
// differences are unsigned 64-bit.
bool ComputeLoadBetween(uint64_t lastTimeStamp, uint64_t lastIdleCounter, uint64_t timeStamp, uint64_t idleCounter,
                        double* percent);

class cWmiSession {
 public:
  // On the system's provider.
  explicit cWmiSession(tStatus& status);
  // On the given provider, which the session owns from now on (also when the
  // record already holds an error).
  cWmiSession(nQXKAVO000::iWmiDataProvider* provider, tStatus& status);
  ~cWmiSession();
  cWmiSession(const cWmiSession&) = delete;
  cWmiSession& operator=(const cWmiSession&) = delete;

  // Cached once it is not 0.
  void GetProcessorCount(uint32_t* count, tStatus& status);
  // Cached once read; every call still connects, so a connection failure
  // fails the read even when a value is cached.
  void GetCSName(std::string& name, tStatus& status);
  void GetCaption(std::string& caption, tStatus& status);

  // These read the first processor instance whatever the index; the caller
  // checks the index against the processor count.
  void GetProcessorName(uint32_t index, std::string& name, tStatus& status);
  void GetProcessorManufacturer(uint32_t index, std::string& name, tStatus& status);
  void GetProcessorClock(uint32_t index, uint64_t* hertz, tStatus& status);
  void GetProcessorVoltage(uint32_t index, double* volts, tStatus& status);

  // Percent; readings less than 0.1 s after the last computed one repeat it.
  void GetProcessorLoad(uint32_t index, double* percent, tStatus& status);
  void GetTotalLoad(double* percent, tStatus& status);

  // Bytes.
  void GetTotalVisibleMemory(uint64_t* bytes, tStatus& status);
  void GetFreePhysicalMemory(uint64_t* bytes, tStatus& status);
  void GetTotalVirtualMemory(uint64_t* bytes, tStatus& status);
  void GetFreeVirtualMemory(uint64_t* bytes, tStatus& status);

 private:
  struct tLoadEntry {
    uint64_t timeStamp;    // TimeStamp_Sys100NS at the last computed reading
    uint64_t idleCounter;  // PercentProcessorTime at the last computed reading
    double lastLoad;       // percent
  };
  class tRead;

  void Open(tStatus& status);
  bool Connect(tStatus& status);
  void RunQuery(const nQXKAVO000::tWmiQuery& query, uint32_t position, const char* const* properties, size_t count,
                nQXKAVO000::tWmiValue* values, int32_t noInstanceCode, tStatus& status);
  void QueryProperty(const char* className, const char* propertyName, nQXKAVO000::tWmiValue& value,
                     tStatus& status);
  void GetStringProperty(const char* className, const char* propertyName, std::string& value, tStatus& status);
  void GetCachedString(const char* propertyName, std::string& cache, std::string& value, tStatus& status);
  void GetMemorySize(const char* propertyName, uint64_t* bytes, tStatus& status);
  void ReadProcessorCount(tStatus& status);
  void ReadLoadCounters(uint32_t position, uint64_t* timeStamp, uint64_t* idleCounter, tStatus& status);
  void ComputeLoad(uint32_t position, double* percent, tStatus& status);
  void GetLoad(bool total, uint32_t index, double* percent, tStatus& status);
  bool IsWindows6OrLater(tStatus& status);
  bool IsAdministrator(tStatus& status);

  std::string computerName_;
  uint32_t processorCount_ = 0;
  std::string caption_;
  std::vector<tLoadEntry> loadHistory_;  // one per processor, then the total
  bool comInitialised_ = false;
  std::thread::id apartmentThread_;  // where COM was initialised
  nQXKAVO000::tOsCriticalSection* lock_ = nullptr;
  nQXKAVO000::iWmiDataProvider* provider_ = nullptr;
};

}  // namespace nQXHALVEK100
