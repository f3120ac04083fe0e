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
// There is no COM here: the data can be read on any thread. The session
// asks one question at a time, under its lock.
//
// A monitor reads the controller in passes: the processor count, each
// processor's load, the processor's name, maker and clock, the memory sizes.
// Each of /proc/stat, /proc/cpuinfo and /proc/meminfo is read once per pass
// and its reading answers the rest of the pass, rather than reading and
// parsing the whole file again for every processor and every size. A pass
// ends when a question its reading answered already is asked again (the
// next pass has begun), and a reading is never used once it is older than
// one tick of the kernel's clock, the unit /proc/stat counts in. A reading
// that failed, and one that answered a question with an error, is not kept.
#include "qxkavo/quarks/posix/osWmiData.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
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

// How reading a whole file went. Running out of memory throws std::bad_alloc,
// which the provider answers with kOutOfMemory.
enum class tFileRead { kRead, kMissing, kFailed };

class tOpenFile {
 public:
  explicit tOpenFile(int descriptor) : descriptor_(descriptor) {}
  ~tOpenFile() { close(descriptor_); }
  tOpenFile(const tOpenFile&) = delete;
  tOpenFile& operator=(const tOpenFile&) = delete;
  int Descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

// Plain reads up to the end of the file, or until `enough` says that the
// text read so far holds all that is wanted of it: a read that fails before
// then fails the whole, so a text cut short is never taken for the file.
tFileRead ReadFile(const std::string& path, std::string& content, bool (*enough)(const std::string& text)) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    if (errno == ENOMEM) throw std::bad_alloc();
    return errno == ENOENT ? tFileRead::kMissing : tFileRead::kFailed;
  }
  const tOpenFile file(descriptor);
  content.clear();
  char block[4096];
  for (;;) {
    const ssize_t got = read(file.Descriptor(), block, sizeof block);
    if (got == 0) return tFileRead::kRead;
    if (got > 0) {
      content.append(block, static_cast<size_t>(got));
      if (enough != nullptr && enough(content)) return tFileRead::kRead;
    } else if (errno == ENOMEM) {
      throw std::bad_alloc();
    } else if (errno != EINTR) {
      return tFileRead::kFailed;
    }
  }
}

tFileRead ReadWholeFile(const std::string& path, std::string& content) { return ReadFile(path, content, nullptr); }

// Split without streams, which would swallow a failed allocation and stop
// early as if the text ended there.
std::vector<std::string> Split(const std::string& content, bool (*isSeparator)(char)) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= content.size(); ++i) {
    if (i < content.size() && !isSeparator(content[i])) continue;
    parts.push_back(content.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

bool IsLineEnd(char c) { return c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> Lines(const std::string& content) {
  std::vector<std::string> lines = Split(content, IsLineEnd);
  if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the end of the last line
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  for (std::string& field : Split(line, IsBlank)) {
    if (!field.empty()) fields.push_back(std::move(field));
  }
  return fields;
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

constexpr uint64_t kNanosecondsPerSecond = 1000000000;

// What one reading of /proc/stat says: the idle + iowait ticks of each cpuN
// line, in file order (a line without the four first counters is skipped),
// and the time of the reading.
struct tCpuTimes {
  std::vector<uint64_t> idleTicks;
  bool haveClock = false;
  uint64_t timeStamp = 0;  // CLOCK_BOOTTIME, 100 ns units

  // Question 0 is the processor count, question 1 + p the counters of the
  // instance at position p (the last one is _Total).
  static constexpr size_t kCountQuestion = 0;
  static size_t CountersQuestion(uint32_t position) { return 1 + static_cast<size_t>(position); }
  size_t QuestionCount() const { return idleTicks.size() + 2; }
};

bool ReadCpuTimes(const std::string& path, tCpuTimes& times) {
  std::string content;
  if (ReadWholeFile(path, content) != tFileRead::kRead) return false;
  for (const std::string& line : Lines(content)) {
    if (line.size() < 4 || line.compare(0, 3, "cpu") != 0 || line[3] < '0' || line[3] > '9') continue;
    const std::vector<std::string> fields = Fields(line);
    uint64_t counters[5] = {};  // user, nice, system, idle, iowait
    size_t read = 0;
    while (read < 5 && read + 1 < fields.size() && ParseUnsigned(fields[read + 1], &counters[read])) ++read;
    if (read < 4) continue;
    times.idleTicks.push_back(counters[3] + counters[4]);  // kernels before 2.5.41 have no iowait column
  }
  timespec now = {};
  times.haveClock = clock_gettime(CLOCK_BOOTTIME, &now) == 0;
  times.timeStamp = static_cast<uint64_t>(now.tv_sec) * kHundredNanosecondsPerSecond +
                    static_cast<uint64_t>(now.tv_nsec) / 100;
  return true;
}

// What one reading of /proc/cpuinfo says: the "key: value" lines of the
// first processor's block, which ends at the first blank line.
struct tFirstProcessor {
  std::vector<std::pair<std::string, std::string>> fields;

  // Questions: the three properties that come from the block.
  static constexpr size_t kName = 0;
  static constexpr size_t kManufacturer = 1;
  static constexpr size_t kClockSpeed = 2;
  static size_t QuestionCount() { return 3; }

  bool Field(const char* key, std::string* value) const {
    for (const auto& entry : fields) {
      if (entry.first == key) {
        *value = entry.second;
        return true;
      }
    }
    return false;
  }
};

bool IsBlankLine(const std::string& text, size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i) {
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r') return false;
  }
  return true;
}

// Whether the whole lines of text hold the first processor's block to its
// end: a blank line after at least one "key: value" line. The kernel writes
// /proc/cpuinfo as it is read, processor by processor, so that a reading that
// stops there spares it the text of all the other processors.
bool HoldsFirstProcessor(const std::string& text) {
  bool haveField = false;
  for (size_t begin = 0, end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
    if (IsBlankLine(text, begin, end)) {
      if (haveField) return true;
    } else if (std::memchr(text.data() + begin, ':', end - begin) != nullptr) {
      haveField = true;
    }
  }
  return false;
}

bool ReadFirstProcessor(const std::string& path, tFirstProcessor& processor) {
  std::string content;
  if (ReadFile(path, content, HoldsFirstProcessor) != tFileRead::kRead) return false;
  for (const std::string& line : Lines(content)) {
    if (Trim(line).empty()) {
      if (!processor.fields.empty()) break;
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    processor.fields.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
  return true;
}

// What one reading of /proc/meminfo says, in KB.
struct tMemorySizes {
  uint64_t total = 0, free = 0, available = 0, swapTotal = 0, swapFree = 0;
  bool haveTotal = false, haveFree = false, haveAvailable = false;

  // Questions: the four sizes.
  enum tQuestion : size_t { kTotalVisible, kFreePhysical, kTotalVirtual, kFreeVirtual, kNotASize };
  static size_t QuestionCount() { return kNotASize; }
  static tQuestion QuestionOf(const std::string& property) {
    static const char* const kProperties[] = {"TotalVisibleMemorySize", "FreePhysicalMemory",
                                              "TotalVirtualMemorySize", "FreeVirtualMemory"};
    for (size_t question = 0; question < kNotASize; ++question) {
      if (SameName(property, kProperties[question])) return static_cast<tQuestion>(question);
    }
    return kNotASize;
  }
};

bool ReadMemorySizes(const std::string& path, tMemorySizes& sizes) {
  std::string content;
  if (ReadWholeFile(path, content) != tFileRead::kRead) return false;
  for (const std::string& line : Lines(content)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const std::string value = line.substr(colon + 1);
    if (key == "MemTotal") sizes.haveTotal = ParseUnsigned(value, &sizes.total);
    if (key == "MemFree") sizes.haveFree = ParseUnsigned(value, &sizes.free);
    if (key == "MemAvailable") sizes.haveAvailable = ParseUnsigned(value, &sizes.available);
    if (key == "SwapTotal") ParseUnsigned(value, &sizes.swapTotal);
    if (key == "SwapFree") ParseUnsigned(value, &sizes.swapFree);
  }
  return true;
}

bool MonotonicNanoseconds(uint64_t* now) {
  timespec time = {};
  if (clock_gettime(CLOCK_MONOTONIC, &time) != 0) return false;
  *now = static_cast<uint64_t>(time.tv_sec) * kNanosecondsPerSecond + static_cast<uint64_t>(time.tv_nsec);
  return true;
}

// One reading of a file, kept for the rest of its pass, with the questions
// it has answered.
template <typename tContent>
class tPassReading {
 public:
  using tReader = bool (*)(const std::string& path, tContent& content);

  tPassReading(std::string path, tReader read) : path_(std::move(path)), read_(read) {}

  // Whether the kept reading answered the question already.
  bool Answered(size_t question) const { return kept_ && question < answered_.size() && answered_[question]; }

  // The reading to answer with: the kept one, or a new one when nextPass is
  // asked, none is kept or the kept one is too old. Null when the file
  // cannot be read; then nothing is kept.
  const tContent* Get(bool nextPass) {
    uint64_t now = 0;
    const bool haveTime = MonotonicNanoseconds(&now);
    if (kept_ && !nextPass && haveTime && now - readAt_ < MaximumAge()) return &content_;
    kept_ = false;
    tContent fresh;
    if (!read_(path_, fresh)) return nullptr;
    std::vector<bool> answered(fresh.QuestionCount(), false);
    content_ = std::move(fresh);
    answered_.swap(answered);
    readAt_ = now;
    kept_ = haveTime;
    return &content_;
  }

  // After an answer without error from the reading Get returned.
  void Answer(size_t question) {
    if (kept_ && question < answered_.size()) answered_[question] = true;
  }

  void Forget() { kept_ = false; }

 private:
  // One tick of the kernel's clock.
  static uint64_t MaximumAge() {
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    return kNanosecondsPerSecond / static_cast<uint64_t>(ticksPerSecond > 0 ? ticksPerSecond : 100);
  }

  std::string path_;
  tReader read_;
  bool kept_ = false;
  uint64_t readAt_ = 0;  // CLOCK_MONOTONIC, ns
  std::vector<bool> answered_;
  tContent content_;
};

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
  explicit tProcWmiDataProvider(std::string root)
      : root_(std::move(root)),
        cpuTimes_(root_ + "/proc/stat", ReadCpuTimes),
        firstProcessor_(root_ + "/proc/cpuinfo", ReadFirstProcessor),
        memorySizes_(root_ + "/proc/meminfo", ReadMemorySizes) {}

  tApartmentOutcome InitializeApartment() override { return tApartmentOutcome::kNotNeeded; }
  void UninitializeApartment() override {}
  tWmiOutcome Connect() override { return tWmiOutcome::kOk; }
  void Disconnect() override {}

  tWmiOutcome ReadInstance(const tWmiQuery& query, uint32_t position, const char* const* properties, size_t count,
                           tWmiValue* values) override {
    tWmiOutcome outcome = tWmiOutcome::kQueryFailed;
    try {
      outcome = ReadClass(query, position, properties, count, values);
    } catch (const std::bad_alloc&) {
      outcome = tWmiOutcome::kOutOfMemory;
    } catch (...) {
      outcome = tWmiOutcome::kQueryFailed;
    }
    if (outcome != tWmiOutcome::kOk) ForgetReadings();
    return outcome;
  }

  bool GetOsVersion(uint32_t* major, uint32_t* minor) override { return OsGetVersion(major, minor); }

  bool CheckAdministrator(bool* isAdministrator) override {
    *isAdministrator = geteuid() == 0;
    return true;
  }

 private:
  tWmiOutcome ReadClass(const tWmiQuery& query, uint32_t position, const char* const* properties, size_t count,
                        tWmiValue* values) {
    for (size_t i = 0; i < count; ++i) values[i] = tWmiValue();
    const std::string className = query.className;
    if (SameName(className, "Win32_ComputerSystem")) return ReadComputerSystem(position, properties, count, values);
    if (SameName(className, "Win32_OperatingSystem")) return ReadOperatingSystem(position, properties, count, values);
    if (SameName(className, "Win32_Processor")) return ReadProcessor(position, properties, count, values);
    if (SameName(className, "Win32_PerfRawData_PerfOS_Processor")) {
      return ReadProcessorCounters(position, properties, count, values);
    }
    return tWmiOutcome::kQueryFailed;  // no such class
  }

  // A question that went wrong ends the pass: the next one reads afresh.
  void ForgetReadings() {
    cpuTimes_.Forget();
    firstProcessor_.Forget();
    memorySizes_.Forget();
  }

  tWmiOutcome ReadComputerSystem(uint32_t position, const char* const* properties, size_t count, tWmiValue* values) {
    const size_t question = tCpuTimes::kCountQuestion;
    const tCpuTimes* times = cpuTimes_.Get(cpuTimes_.Answered(question));
    if (times == nullptr) return tWmiOutcome::kQueryFailed;
    if (position != 0) return tWmiOutcome::kNoInstance;
    for (size_t i = 0; i < count; ++i) {
      if (SameName(properties[i], "NumberOfLogicalProcessors")) {
        values[i] = tWmiValue::Signed(tType::kInt32, static_cast<int32_t>(times->idleTicks.size()));
      }
    }
    cpuTimes_.Answer(question);
    return tWmiOutcome::kOk;
  }

  tWmiOutcome ReadOperatingSystem(uint32_t position, const char* const* properties, size_t count,
                                  tWmiValue* values) {
    if (position != 0) return tWmiOutcome::kNoInstance;
    for (size_t i = 0; i < count; ++i) {
      const std::string name = properties[i];
      tWmiOutcome outcome = tWmiOutcome::kOk;
      if (SameName(name, "CSName")) {
        values[i] = HostName();
      } else if (SameName(name, "Caption")) {
        outcome = Caption(values[i]);
      } else {
        outcome = MemorySize(name, values[i]);
      }
      if (outcome != tWmiOutcome::kOk) return outcome;
    }
    return tWmiOutcome::kOk;
  }

  static size_t ProcessorQuestion(const char* property) {
    if (SameName(property, "Name")) return tFirstProcessor::kName;
    if (SameName(property, "Manufacturer")) return tFirstProcessor::kManufacturer;
    if (SameName(property, "CurrentClockSpeed")) return tFirstProcessor::kClockSpeed;
    return tFirstProcessor::QuestionCount();  // none of the block's: read as absent
  }

  tWmiOutcome ReadProcessor(uint32_t position, const char* const* properties, size_t count, tWmiValue* values) {
    bool askedAgain = false;
    for (size_t i = 0; i < count; ++i) {
      if (firstProcessor_.Answered(ProcessorQuestion(properties[i]))) askedAgain = true;
    }
    const tFirstProcessor* processor = firstProcessor_.Get(askedAgain);
    if (processor == nullptr) return tWmiOutcome::kQueryFailed;
    if (processor->fields.empty() || position != 0) return tWmiOutcome::kNoInstance;
    for (size_t i = 0; i < count; ++i) {
      std::string text;
      const size_t question = ProcessorQuestion(properties[i]);
      if (question == tFirstProcessor::kName && processor->Field("model name", &text)) {
        values[i] = tWmiValue::String(text);
      } else if (question == tFirstProcessor::kManufacturer && processor->Field("vendor_id", &text)) {
        values[i] = tWmiValue::String(text);
      } else if (question == tFirstProcessor::kClockSpeed && processor->Field("cpu MHz", &text)) {
        char* end = nullptr;
        const double megahertz = std::strtod(text.c_str(), &end);
        if (end != text.c_str() && megahertz >= 0 && megahertz < 4294967295.0) {
          values[i] = tWmiValue::Unsigned(tType::kUInt32, static_cast<uint64_t>(std::llround(megahertz)));
        }
      }
    }
    for (size_t i = 0; i < count; ++i) firstProcessor_.Answer(ProcessorQuestion(properties[i]));
    return tWmiOutcome::kOk;
  }

  tWmiOutcome ReadProcessorCounters(uint32_t position, const char* const* properties, size_t count,
                                    tWmiValue* values) {
    const size_t question = tCpuTimes::CountersQuestion(position);
    const tCpuTimes* times = cpuTimes_.Get(cpuTimes_.Answered(question));
    if (times == nullptr) return tWmiOutcome::kQueryFailed;
    const std::vector<uint64_t>& idleTicks = times->idleTicks;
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
    for (size_t i = 0; i < count; ++i) {
      if (SameName(properties[i], "PercentProcessorTime")) {
        values[i] = tWmiValue::String(std::to_string(idle));
      } else if (SameName(properties[i], "TimeStamp_Sys100NS") && times->haveClock) {
        values[i] = tWmiValue::String(std::to_string(times->timeStamp));
      }
    }
    cpuTimes_.Answer(question);
    return tWmiOutcome::kOk;
  }

  static tWmiValue HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return tWmiValue();
    return tWmiValue::String(name);
  }

  // The release file's PRETTY_NAME; the kernel's name and release only when
  // the file is missing or names none. The session keeps the caption, so the
  // file is read once.
  tWmiOutcome Caption(tWmiValue& caption) const {
    std::string content;
    const tFileRead read = ReadWholeFile(root_ + "/etc/os-release", content);
    if (read == tFileRead::kFailed) return tWmiOutcome::kQueryFailed;
    if (read == tFileRead::kRead) {
      for (const std::string& line : Lines(content)) {
        if (line.compare(0, 12, "PRETTY_NAME=") != 0) continue;
        const std::string pretty = PrettyNameValue(line.substr(12));
        if (pretty.empty()) continue;
        caption = tWmiValue::String(pretty);
        return tWmiOutcome::kOk;
      }
    }
    utsname system = {};
    if (uname(&system) == 0) caption = tWmiValue::String(std::string(system.sysname) + " " + system.release);
    return tWmiOutcome::kOk;
  }

  tWmiOutcome MemorySize(const std::string& property, tWmiValue& size) {
    const tMemorySizes::tQuestion question = tMemorySizes::QuestionOf(property);
    const tMemorySizes* sizes = memorySizes_.Get(memorySizes_.Answered(question));
    if (sizes == nullptr) return tWmiOutcome::kQueryFailed;
    const bool haveUsable = sizes->haveAvailable || sizes->haveFree;
    const uint64_t usable = sizes->haveAvailable ? sizes->available : sizes->free;
    switch (question) {
      case tMemorySizes::kTotalVisible:
        if (sizes->haveTotal) size = Kilobytes(sizes->total);
        break;
      case tMemorySizes::kFreePhysical:
        if (haveUsable) size = Kilobytes(usable);
        break;
      case tMemorySizes::kTotalVirtual:
        if (sizes->haveTotal) size = Kilobytes(sizes->total + sizes->swapTotal);
        break;
      case tMemorySizes::kFreeVirtual:
        if (haveUsable) size = Kilobytes(usable + sizes->swapFree);
        break;
      case tMemorySizes::kNotASize:
        break;
    }
    memorySizes_.Answer(question);
    return tWmiOutcome::kOk;
  }

  // WMI delivers 64-bit values as decimal strings.
  static tWmiValue Kilobytes(uint64_t kilobytes) { return tWmiValue::String(std::to_string(kilobytes)); }

  std::string root_;
  tPassReading<tCpuTimes> cpuTimes_;
  tPassReading<tFirstProcessor> firstProcessor_;
  tPassReading<tMemorySizes> memorySizes_;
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
