#include "source/windows/cWmiSession.h"

#include <limits>
#include <stdexcept>
#include <new>

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "source\\windows\\cWmiSession";

using nQXKAVO000::tWmiOutcome;
using nQXKAVO000::tWmiQuery;
using nQXKAVO000::tWmiValue;
using tType = tWmiValue::tType;

constexpr char kComputerSystem[] = "Win32_ComputerSystem";
constexpr char kOperatingSystem[] = "Win32_OperatingSystem";
constexpr char kProcessor[] = "Win32_Processor";
constexpr char kProcessorCounters[] = "Win32_PerfRawData_PerfOS_Processor";

constexpr uint64_t kMinimumLoadInterval = 1000000;  // 0.1 s in 100 ns units
constexpr uint64_t kBytesPerKilobyte = 1024;
constexpr uint64_t kHertzPerMegahertz = 1000000;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A signed 64-bit decimal number at the start of text, as the C library's
// conversions read it; an overflow saturates.
int64_t ParseSigned64(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  uint64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<uint64_t>(text[i] - '0');
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return static_cast<int64_t>(magnitude);
  return magnitude == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min()
                                          : -static_cast<int64_t>(magnitude);
}

bool IsSignedType(tType type) {
  return type == tType::kInt8 || type == tType::kInt16 || type == tType::kInt32 || type == tType::kInt64 ||
         type == tType::kInt;
}

bool IsWideUnsignedType(tType type) {
  return type == tType::kUInt16 || type == tType::kUInt32 || type == tType::kUInt64 || type == tType::kUInt;
}
}  // namespace

uint64_t ToUInt64(const tWmiValue& value, tStatus& status) {
  if (HoldsError(status)) return 0;
  if (value.type == tType::kString) return static_cast<uint64_t>(ParseSigned64(value.text));
  if (IsWideUnsignedType(value.type)) return value.unsignedValue;
  QX_RECORD(status, QXHALVEK_ERROR_GENERAL_FAILURE);
  return 0;
}

int64_t ToInt64(const tWmiValue& value, tStatus& status) {
  if (HoldsError(status)) return 0;
  if (IsSignedType(value.type)) return value.signedValue;
  if (value.type == tType::kString) return ParseSigned64(value.text);
  return static_cast<int64_t>(ToUInt64(value, status));
}

void ToString(const tWmiValue& value, std::string& out, tStatus& status) {
  if (HoldsError(status)) return;
  if (value.type != tType::kString) {
    QX_RECORD(status, QXHALVEK_ERROR_GENERAL_FAILURE);
    return;
  }
  try {
    out = value.text;
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

bool ComputeLoadBetween(uint64_t lastTimeStamp, uint64_t lastIdleCounter, uint64_t timeStamp, uint64_t idleCounter,
                        double* percent) {
  const uint64_t elapsed = timeStamp - lastTimeStamp;
  const uint64_t idle = idleCounter - lastIdleCounter;
  if (elapsed < kMinimumLoadInterval || lastTimeStamp >= timeStamp || idle > elapsed) return false;
  *percent = (1.0 - static_cast<double>(idle) / static_cast<double>(elapsed)) * 100.0;
  return true;
}

// One public read: holds the session's lock and, once connected, the
// connection, and gives both up on every way out.
class cWmiSession::tRead {
 public:
  explicit tRead(cWmiSession& session) : session_(session), hold_(*session.lock_) {}
  ~tRead() {
    if (connected_) session_.provider_->Disconnect();
  }
  tRead(const tRead&) = delete;
  tRead& operator=(const tRead&) = delete;

  bool Connect(tStatus& status) { return connected_ = session_.Connect(status); }

 private:
  cWmiSession& session_;
  nQXKAVO000::tCriticalSectionHold hold_;
  bool connected_ = false;
};

cWmiSession::cWmiSession(tStatus& status) : provider_(nullptr) {
  if (HoldsError(status)) return;
  provider_ = nQXKAVO000::OsNewWmiDataProvider();
  if (provider_ == nullptr) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    return;
  }
  Open(status);
}

cWmiSession::cWmiSession(nQXKAVO000::iWmiDataProvider* provider, tStatus& status) : provider_(provider) {
  if (HoldsError(status)) return;
  Open(status);
}

void cWmiSession::Open(tStatus& status) {
  lock_ = NewObjectWithStatusNoArgs<nQXKAVO000::tOsCriticalSection>(status);
  if (lock_ == nullptr) return;
  if (!lock_->Initialize()) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    return;
  }
  {
    nQXKAVO000::tCriticalSectionHold hold(*lock_);
    switch (provider_->InitializeApartment()) {
      case nQXKAVO000::tApartmentOutcome::kInitialised:
        comInitialised_ = true;
        apartmentThread_ = std::this_thread::get_id();
        break;
      case nQXKAVO000::tApartmentOutcome::kChangedMode:
      case nQXKAVO000::tApartmentOutcome::kNotNeeded:
        break;
      case nQXKAVO000::tApartmentOutcome::kFailed:
        QX_RECORD(status, QXHALVEK_ERROR_COM_INIT_FAILED);
        return;
    }
  }
  uint32_t count = 0;
  GetProcessorCount(&count, status);
  if (HoldsError(status)) return;
  try {
    loadHistory_.assign(static_cast<size_t>(count) + 1, tLoadEntry{0, 0, 0.0});
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  } catch (const std::length_error&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

// COM belongs to the thread that initialised it: a session destroyed on
// another thread leaves that thread's apartment alone rather than taking away
// an initialisation the destroying thread made for itself.
cWmiSession::~cWmiSession() {
  if (comInitialised_ && provider_ != nullptr && std::this_thread::get_id() == apartmentThread_) {
    provider_->UninitializeApartment();
  }
  delete provider_;
  delete lock_;
}

bool cWmiSession::Connect(tStatus& status) {
  if (HoldsError(status)) return false;
  switch (provider_->Connect()) {
    case tWmiOutcome::kOk:
      return true;
    case tWmiOutcome::kLocatorFailed:
      QX_RECORD(status, QXHALVEK_ERROR_WMI_LOCATOR_FAILED);
      return false;
    case tWmiOutcome::kConnectFailed:
      QX_RECORD(status, QXHALVEK_ERROR_WMI_CONNECT_FAILED);
      return false;
    case tWmiOutcome::kSecurityFailed:
      QX_RECORD(status, QXHALVEK_ERROR_WMI_SECURITY_FAILED);
      return false;
    case tWmiOutcome::kOutOfMemory:
      QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
      return false;
    default:
      QX_RECORD(status, QXHALVEK_ERROR_SYSTEM_SERVICE);
      return false;
  }
}

void cWmiSession::RunQuery(const tWmiQuery& query, uint32_t position, const char* const* properties, size_t count,
                           tWmiValue* values, int32_t noInstanceCode, tStatus& status) {
  if (HoldsError(status)) return;
  const tWmiOutcome outcome = provider_->ReadInstance(query, position, properties, count, values);
  if (outcome == tWmiOutcome::kOk) return;
  if (outcome == tWmiOutcome::kOutOfMemory) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  } else {
    QX_RECORD(status, outcome == tWmiOutcome::kNoInstance ? noInstanceCode : QXHALVEK_ERROR_SYSTEM_SERVICE);
  }
}

void cWmiSession::QueryProperty(const char* className, const char* propertyName, tWmiValue& value,
                                tStatus& status) {
  if (HoldsError(status)) return;
  tWmiQuery query{className, {}};
  try {
    query.text = std::string("SELECT ") + propertyName + " FROM " + className;
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    return;
  }
  RunQuery(query, 0, &propertyName, 1, &value, QXHALVEK_ERROR_INVALID_ARGUMENT, status);
  if (!HoldsError(status) && value.type == tType::kAbsent) QX_RECORD(status, QXHALVEK_ERROR_SYSTEM_SERVICE);
}

void cWmiSession::GetStringProperty(const char* className, const char* propertyName, std::string& value,
                                    tStatus& status) {
  tWmiValue read;
  QueryProperty(className, propertyName, read, status);
  ToString(read, value, status);
}

void cWmiSession::GetProcessorCount(uint32_t* count, tStatus& status) {
  if (HoldsError(status)) return;
  {
    tRead read(*this);
    if (processorCount_ == 0 && read.Connect(status)) ReadProcessorCount(status);
  }
  if (!HoldsError(status)) *count = processorCount_;
}

void cWmiSession::ReadProcessorCount(tStatus& status) {
  static const char* const kProperties[] = {"NumberOfLogicalProcessors", "NumberOfProcessors"};
  tWmiValue values[2];
  tWmiQuery query{kComputerSystem, {}};
  try {
    query.text = "SELECT * FROM Win32_ComputerSystem";
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    return;
  }
  RunQuery(query, 0, kProperties, 2, values, QXHALVEK_ERROR_SYSTEM_SERVICE, status);
  if (HoldsError(status)) return;
  const tWmiValue& chosen = values[0].type != tType::kAbsent ? values[0] : values[1];
  if (chosen.type == tType::kAbsent) {
    QX_RECORD(status, QXHALVEK_ERROR_SYSTEM_SERVICE);
    return;
  }
  const int64_t count = ToInt64(chosen, status);
  if (!HoldsError(status)) processorCount_ = static_cast<uint32_t>(count);
}

void cWmiSession::GetCachedString(const char* propertyName, std::string& cache, std::string& value,
                                  tStatus& status) {
  if (HoldsError(status)) return;
  tRead read(*this);
  if (!read.Connect(status)) return;
  if (cache.empty()) {
    std::string fresh;
    GetStringProperty(kOperatingSystem, propertyName, fresh, status);
    if (HoldsError(status)) return;
    cache.swap(fresh);
  }
  try {
    value = cache;
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

void cWmiSession::GetCSName(std::string& name, tStatus& status) {
  GetCachedString("CSName", computerName_, name, status);
}

void cWmiSession::GetCaption(std::string& caption, tStatus& status) {
  GetCachedString("Caption", caption_, caption, status);
}

void cWmiSession::GetProcessorName(uint32_t, std::string& name, tStatus& status) {
  if (HoldsError(status)) return;
  tRead read(*this);
  if (read.Connect(status)) GetStringProperty(kProcessor, "Name", name, status);
}

void cWmiSession::GetProcessorManufacturer(uint32_t, std::string& name, tStatus& status) {
  if (HoldsError(status)) return;
  tRead read(*this);
  if (read.Connect(status)) GetStringProperty(kProcessor, "Manufacturer", name, status);
}

void cWmiSession::GetProcessorClock(uint32_t, uint64_t* hertz, tStatus& status) {
  if (HoldsError(status)) return;
  tRead read(*this);
  if (!read.Connect(status)) return;
  tWmiValue value;
  QueryProperty(kProcessor, "CurrentClockSpeed", value, status);
  const int64_t megahertz = ToInt64(value, status);
  if (!HoldsError(status)) *hertz = static_cast<uint64_t>(megahertz) * kHertzPerMegahertz;
}

// CurrentVoltage with bit 7 set holds ten times the voltage in its low seven
// bits. Otherwise the first of VoltageCaps' bits 0, 1 and 2 that is set gives
// 5 V, 3.3 V or 2.9 V.
void cWmiSession::GetProcessorVoltage(uint32_t, double* volts, tStatus& status) {
  if (HoldsError(status)) return;
  tRead read(*this);
  if (!read.Connect(status)) return;
  tWmiValue current;
  QueryProperty(kProcessor, "CurrentVoltage", current, status);
  if (HoldsError(status)) return;
  if (current.type != tType::kNull) {
    const int64_t raw = ToInt64(current, status);
    if (HoldsError(status)) return;
    if ((raw & 0x80) != 0) {
      *volts = static_cast<double>(raw & 0x7F) / 10.0;
      return;
    }
  }
  tWmiValue capabilities;
  QueryProperty(kProcessor, "VoltageCaps", capabilities, status);
  const int64_t bits = ToInt64(capabilities, status);
  if (HoldsError(status)) return;
  if ((bits & 0x1) != 0) {
    *volts = 5.0;
  } else if ((bits & 0x2) != 0) {
    *volts = 3.3;
  } else if ((bits & 0x4) != 0) {
    *volts = 2.9;
  } else {
    QX_RECORD(status, QXHALVEK_ERROR_SYSTEM_SERVICE);
  }
}

void cWmiSession::GetMemorySize(const char* propertyName, uint64_t* bytes, tStatus& status) {
  if (HoldsError(status)) return;
  tRead read(*this);
  if (!read.Connect(status)) return;
  tWmiValue value;
  QueryProperty(kOperatingSystem, propertyName, value, status);
  const uint64_t kilobytes = ToUInt64(value, status);
  if (!HoldsError(status)) *bytes = kilobytes * kBytesPerKilobyte;
}

void cWmiSession::GetTotalVisibleMemory(uint64_t* bytes, tStatus& status) {
  GetMemorySize("TotalVisibleMemorySize", bytes, status);
}

void cWmiSession::GetFreePhysicalMemory(uint64_t* bytes, tStatus& status) {
  GetMemorySize("FreePhysicalMemory", bytes, status);
}

void cWmiSession::GetTotalVirtualMemory(uint64_t* bytes, tStatus& status) {
  GetMemorySize("TotalVirtualMemorySize", bytes, status);
}

void cWmiSession::GetFreeVirtualMemory(uint64_t* bytes, tStatus& status) {
  GetMemorySize("FreeVirtualMemory", bytes, status);
}

void cWmiSession::GetProcessorLoad(uint32_t index, double* percent, tStatus& status) {
  GetLoad(false, index, percent, status);
}

void cWmiSession::GetTotalLoad(double* percent, tStatus& status) { GetLoad(true, 0, percent, status); }

void cWmiSession::GetLoad(bool total, uint32_t index, double* percent, tStatus& status) {
  if (HoldsError(status)) return;
  if (IsWindows6OrLater(status) && !IsAdministrator(status) && !HoldsError(status)) {
    QX_RECORD(status, QXHALVEK_ERROR_NOT_ADMINISTRATOR);
  }
  uint32_t count = 0;
  GetProcessorCount(&count, status);
  if (HoldsError(status)) return;
  if (!total && index >= count) {
    QX_RECORD(status, QXHALVEK_ERROR_INVALID_ARGUMENT);
    return;
  }
  tRead read(*this);
  if (read.Connect(status)) ComputeLoad(total ? count : index, percent, status);
}

void cWmiSession::ReadLoadCounters(uint32_t position, uint64_t* timeStamp, uint64_t* idleCounter,
                                   tStatus& status) {
  static const char* const kProperties[] = {"PercentProcessorTime", "TimeStamp_Sys100NS"};
  tWmiValue values[2];
  tWmiQuery query{kProcessorCounters, {}};
  try {
    query.text = "SELECT PercentProcessorTime, TimeStamp_Sys100NS FROM Win32_PerfRawData_PerfOS_Processor";
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    return;
  }
  RunQuery(query, position, kProperties, 2, values, QXHALVEK_ERROR_SYSTEM_SERVICE, status);
  if (HoldsError(status)) return;
  if (values[0].type == tType::kAbsent || values[1].type == tType::kAbsent) {
    QX_RECORD(status, QXHALVEK_ERROR_SYSTEM_SERVICE);
    return;
  }
  const uint64_t idle = ToUInt64(values[0], status);
  const uint64_t stamp = ToUInt64(values[1], status);
  if (HoldsError(status)) return;
  *idleCounter = idle;
  *timeStamp = stamp;
}

void cWmiSession::ComputeLoad(uint32_t position, double* percent, tStatus& status) {
  uint64_t timeStamp = 0;
  uint64_t idleCounter = 0;
  ReadLoadCounters(position, &timeStamp, &idleCounter, status);
  if (HoldsError(status)) return;
  // A processor count first read as 0 leaves a history too short for the
  // positions of a later, larger count.
  if (position >= loadHistory_.size()) {
    try {
      loadHistory_.resize(static_cast<size_t>(position) + 1, tLoadEntry{0, 0, 0.0});
    } catch (const std::bad_alloc&) {
      QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
      return;
    } catch (const std::length_error&) {
      QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
      return;
    }
  }
  tLoadEntry& entry = loadHistory_[position];
  double load = 0.0;
  if (ComputeLoadBetween(entry.timeStamp, entry.idleCounter, timeStamp, idleCounter, &load)) {
    entry = tLoadEntry{timeStamp, idleCounter, load};
  }
  *percent = entry.lastLoad;
}

bool cWmiSession::IsWindows6OrLater(tStatus& status) {
  if (HoldsError(status)) return false;
  uint32_t major = 0;
  uint32_t minor = 0;
  if (!provider_->GetOsVersion(&major, &minor)) {
    QX_RECORD(status, QXHALVEK_ERROR_GENERAL_FAILURE);
    return false;
  }
  return major >= 6;
}

bool cWmiSession::IsAdministrator(tStatus& status) {
  if (HoldsError(status)) return false;
  bool isAdministrator = false;
  if (!provider_->CheckAdministrator(&isAdministrator)) {
    QX_RECORD(status, QXHALVEK_ERROR_SYSTEM_SERVICE);
    return false;
  }
  return isAdministrator;
}

}  // namespace nQXHALVEK100
