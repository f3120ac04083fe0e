// The controller's operating-system data on Linux, answered as the WMI
// classes and properties that the WMI session asks for:
//   Win32_ComputerSystem.NumberOfLogicalProcessors  the cpuN lines of /proc/stat
//   Win32_OperatingSystem  CSName (host name), Caption (PRETTY_NAME of
//     /etc/os-release, else "sysname release"), the memory sizes of
//     /proc/meminfo in KB as decimal strings
//   Win32_Processor  the first processor of /proc/cpuinfo: Name, Manufacturer,
//     CurrentClockSpeed (MHz, rounded)
//   Win32_PerfRawData_PerfOS_Processor  cpu0 .. cpuN-1, then _Total:
//     PercentProcessorTime (idle + iowait, 100 ns units; the mean over the
//     CPUs for _Total) and TimeStamp_Sys100NS (CLOCK_BOOTTIME), as strings
// There is no COM here: the data can be read on any thread.
#include "qxkavo/quarks/posix/osWmiData.h"

#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <vector>

#include "qxkavo/quarks/osSystem.h"

namespace nQXHALVEK100 {
namespace nQXKAVO000 {
namespace {

using tType = tWmiValue::tType;

constexpr uint64_t kHundredNanosecondsPerSecond = 10000000;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// WMI matches class and property names in any letter case.
bool SameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return i == a.size() && b[i] == '\0';
}

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool ReadWholeFile(const std::string& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  content = buffer.str();
  return true;
}

std::vector<std::string> Lines(const std::string& content) {
  std::vector<std::string> lines;
  std::istringstream in(content);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool ParseUnsigned(const std::string& text, uint64_t* value) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty() || trimmed[0] < '0' || trimmed[0] > '9') return false;
  char* end = nullptr;
  *value = std::strtoull(trimmed.c_str(), &end, 10);
  return true;
}

// Ticks of the kernel's clock in 100 ns units, without overflowing on long
// uptimes.
uint64_t TicksToHundredNanoseconds(uint64_t ticks, uint64_t ticksPerSecond) {
  return (ticks / ticksPerSecond) * kHundredNanosecondsPerSecond +
         (ticks % ticksPerSecond) * kHundredNanosecondsPerSecond / ticksPerSecond;
}

// The idle + iowait ticks of each cpuN line of /proc/stat, in file order.
bool ReadCpuIdleTicks(const std::string& root, std::vector<uint64_t>& idleTicks) {
  std::string content;
  if (!ReadWholeFile(root + "/proc/stat", content)) return false;
  for (const std::string& line : Lines(content)) {
    if (line.size() < 4 || line.compare(0, 3, "cpu") != 0 || line[3] < '0' || line[3] > '9') continue;
    std::istringstream fields(line);
    std::string name;
    uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0;
    fields >> name >> user >> nice >> system >> idle;
    if (!fields) continue;
    if (!(fields >> iowait)) iowait = 0;  // kernels before 2.5.41 have no iowait column
    idleTicks.push_back(idle + iowait);
  }
  return true;
}

std::string PrettyNameValue(const std::string& raw) {
  const std::string value = Trim(raw);
  if (value.size() < 2 || (value[0] != '"' && value[0] != '\'') || value.back() != value[0]) return value;
  std::string unquoted;
  for (size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[0] == '"' && value[i] == '\\' && i + 2 < value.size()) ++i;
    unquoted += value[i];
  }
  return unquoted;
}

class tProcWmiDataProvider final : public iWmiDataProvider {
 public:
  explicit tProcWmiDataProvider(std::string root) : root_(std::move(root)) {}

  tApartmentOutcome InitializeApartment() override { return tApartmentOutcome::kNotNeeded; }
  void UninitializeApartment() override {}
  tWmiOutcome Connect() override { return tWmiOutcome::kOk; }
  void Disconnect() override {}

  tWmiOutcome ReadInstance(const tWmiQuery& query, uint32_t position, const char* const* properties, size_t count,
                           tWmiValue* values) override {
    try {
      for (size_t i = 0; i < count; ++i) values[i] = tWmiValue();
      const std::string className = query.className;
      if (SameName(className, "Win32_ComputerSystem")) return ReadComputerSystem(position, properties, count, values);
      if (SameName(className, "Win32_OperatingSystem")) return ReadOperatingSystem(position, properties, count, values);
      if (SameName(className, "Win32_Processor")) return ReadProcessor(position, properties, count, values);
      if (SameName(className, "Win32_PerfRawData_PerfOS_Processor")) {
        return ReadProcessorCounters(position, properties, count, values);
      }
      return tWmiOutcome::kQueryFailed;  // no such class
    } catch (const std::bad_alloc&) {
      return tWmiOutcome::kOutOfMemory;
    } catch (...) {
      return tWmiOutcome::kQueryFailed;
    }
  }

  bool GetOsVersion(uint32_t* major, uint32_t* minor) override { return OsGetVersion(major, minor); }

  bool CheckAdministrator(bool* isAdministrator) override {
    *isAdministrator = geteuid() == 0;
    return true;
  }

 private:
  tWmiOutcome ReadComputerSystem(uint32_t position, const char* const* properties, size_t count, tWmiValue* values) {
    std::vector<uint64_t> idleTicks;
    if (!ReadCpuIdleTicks(root_, idleTicks)) return tWmiOutcome::kQueryFailed;
    if (position != 0) return tWmiOutcome::kNoInstance;
    for (size_t i = 0; i < count; ++i) {
      if (SameName(properties[i], "NumberOfLogicalProcessors")) {
        values[i] = tWmiValue::Signed(tType::kInt32, static_cast<int32_t>(idleTicks.size()));
      }
    }
    return tWmiOutcome::kOk;
  }

  tWmiOutcome ReadOperatingSystem(uint32_t position, const char* const* properties, size_t count,
                                  tWmiValue* values) {
    if (position != 0) return tWmiOutcome::kNoInstance;
    for (size_t i = 0; i < count; ++i) {
      const std::string name = properties[i];
      if (SameName(name, "CSName")) {
        values[i] = HostName();
      } else if (SameName(name, "Caption")) {
        values[i] = Caption();
      } else {
        values[i] = MemorySize(name);
      }
    }
    return tWmiOutcome::kOk;
  }

  tWmiOutcome ReadProcessor(uint32_t position, const char* const* properties, size_t count, tWmiValue* values) {
    std::string content;
    if (!ReadWholeFile(root_ + "/proc/cpuinfo", content)) return tWmiOutcome::kQueryFailed;
    // The first processor's block ends at the first blank line.
    std::vector<std::pair<std::string, std::string>> fields;
    for (const std::string& line : Lines(content)) {
      if (Trim(line).empty()) {
        if (!fields.empty()) break;
        continue;
      }
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      fields.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    if (fields.empty() || position != 0) return tWmiOutcome::kNoInstance;
    auto field = [&fields](const char* key, std::string* value) {
      for (const auto& entry : fields) {
        if (entry.first == key) {
          *value = entry.second;
          return true;
        }
      }
      return false;
    };
    for (size_t i = 0; i < count; ++i) {
      std::string text;
      if (SameName(properties[i], "Name") && field("model name", &text)) {
        values[i] = tWmiValue::String(text);
      } else if (SameName(properties[i], "Manufacturer") && field("vendor_id", &text)) {
        values[i] = tWmiValue::String(text);
      } else if (SameName(properties[i], "CurrentClockSpeed") && field("cpu MHz", &text)) {
        char* end = nullptr;
        const double megahertz = std::strtod(text.c_str(), &end);
        if (end != text.c_str() && megahertz >= 0 && megahertz < 4294967295.0) {
          values[i] = tWmiValue::Unsigned(tType::kUInt32, static_cast<uint64_t>(std::llround(megahertz)));
        }
      }
    }
    return tWmiOutcome::kOk;
  }

  tWmiOutcome ReadProcessorCounters(uint32_t position, const char* const* properties, size_t count,
                                    tWmiValue* values) {
    std::vector<uint64_t> idleTicks;
    if (!ReadCpuIdleTicks(root_, idleTicks)) return tWmiOutcome::kQueryFailed;
    if (position > idleTicks.size()) return tWmiOutcome::kNoInstance;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0) return tWmiOutcome::kQueryFailed;
    uint64_t idle = 0;
    if (position < idleTicks.size()) {
      idle = TicksToHundredNanoseconds(idleTicks[position], static_cast<uint64_t>(ticksPerSecond));
    } else if (!idleTicks.empty()) {  // _Total: the mean over the CPUs
      uint64_t sum = 0;
      for (uint64_t ticks : idleTicks) sum += TicksToHundredNanoseconds(ticks, static_cast<uint64_t>(ticksPerSecond));
      idle = sum / idleTicks.size();
    }
    timespec now = {};
    const bool haveClock = clock_gettime(CLOCK_BOOTTIME, &now) == 0;
    const uint64_t stamp = static_cast<uint64_t>(now.tv_sec) * kHundredNanosecondsPerSecond +
                           static_cast<uint64_t>(now.tv_nsec) / 100;
    for (size_t i = 0; i < count; ++i) {
      if (SameName(properties[i], "PercentProcessorTime")) {
        values[i] = tWmiValue::String(std::to_string(idle));
      } else if (SameName(properties[i], "TimeStamp_Sys100NS") && haveClock) {
        values[i] = tWmiValue::String(std::to_string(stamp));
      }
    }
    return tWmiOutcome::kOk;
  }

  static tWmiValue HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return tWmiValue();
    return tWmiValue::String(name);
  }

  tWmiValue Caption() const {
    std::string content;
    if (ReadWholeFile(root_ + "/etc/os-release", content)) {
      for (const std::string& line : Lines(content)) {
        if (line.compare(0, 12, "PRETTY_NAME=") != 0) continue;
        const std::string pretty = PrettyNameValue(line.substr(12));
        if (!pretty.empty()) return tWmiValue::String(pretty);
      }
    }
    utsname system = {};
    if (uname(&system) != 0) return tWmiValue();
    return tWmiValue::String(std::string(system.sysname) + " " + system.release);
  }

  tWmiValue MemorySize(const std::string& property) const {
    std::string content;
    if (!ReadWholeFile(root_ + "/proc/meminfo", content)) return tWmiValue();
    uint64_t total = 0, free = 0, available = 0, swapTotal = 0, swapFree = 0;
    bool haveTotal = false, haveFree = false, haveAvailable = false;
    for (const std::string& line : Lines(content)) {
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::string key = line.substr(0, colon);
      const std::string value = line.substr(colon + 1);
      if (key == "MemTotal") haveTotal = ParseUnsigned(value, &total);
      if (key == "MemFree") haveFree = ParseUnsigned(value, &free);
      if (key == "MemAvailable") haveAvailable = ParseUnsigned(value, &available);
      if (key == "SwapTotal") ParseUnsigned(value, &swapTotal);
      if (key == "SwapFree") ParseUnsigned(value, &swapFree);
    }
    const bool haveUsable = haveAvailable || haveFree;
    const uint64_t usable = haveAvailable ? available : free;
    if (SameName(property, "TotalVisibleMemorySize") && haveTotal) return Kilobytes(total);
    if (SameName(property, "FreePhysicalMemory") && haveUsable) return Kilobytes(usable);
    if (SameName(property, "TotalVirtualMemorySize") && haveTotal) return Kilobytes(total + swapTotal);
    if (SameName(property, "FreeVirtualMemory") && haveUsable) return Kilobytes(usable + swapFree);
    return tWmiValue();
  }

  // WMI delivers 64-bit values as decimal strings.
  static tWmiValue Kilobytes(uint64_t kilobytes) { return tWmiValue::String(std::to_string(kilobytes)); }

  std::string root_;
};

}  // namespace

iWmiDataProvider* OsNewProcWmiDataProvider(const std::string& root) {
  try {
    return new tProcWmiDataProvider(root);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

iWmiDataProvider* OsNewWmiDataProvider() { return OsNewProcWmiDataProvider(std::string()); }

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
