// What one look at the system found: each part with its attributes and
// readings, every value either read or replaced by the status code that kept
// it from being read. The output formats render this and nothing else.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvekmon {

// One attribute read through the library: the value, or the code that kept it
// from being read. A warning code comes with its value.
template <typename tValue>
struct tRead {
  std::optional<tValue> value;
  int32_t code = 0;
  // The vendor library that answers this read, named for a code outside the
  // library's own table; null when it cannot be told.
  const char* source = nullptr;

  bool Ok() const { return value.has_value(); }
  // The device does not offer this attribute at all.
  bool NotOffered() const;
  // Asked for and not read, for another reason than that.
  bool Failed() const { return !Ok() && code != 0 && !NotOffered(); }
};

using tNumber = tRead<double>;
using tText = tRead<std::string>;

// The device does not offer the attribute (as opposed to failing to read it).
bool IsNotOffered(int32_t code);

template <typename tValue>
bool tRead<tValue>::NotOffered() const {
  return !value && IsNotOffered(code);
}

// How the library reaches a part, as far as the public interface shows it.
enum class eManagement { kUnknown, kController, kMonitorModule, kCypress, kStellaris };

enum class eGroup { kTemperature, kRail, kFan, kLoad, kMemory };

// Health readings (temperatures, rails, fans) decide the exit status; the
// others (processor load, memory) only inform.
bool IsHealthGroup(eGroup group);

struct tReading {
  eGroup group = eGroup::kTemperature;
  uint32_t index = 0;
  // The library's own name, e.g. "Volt 1", "Temp 2", "Fan 1"; "rail 2" and
  // the like for a reading the part gives no name. It is read once a session
  // and kept, so a reading keeps its name for as long as its session is open.
  std::string name;
  // Set when the name could not be read in this session: `name` then only
  // stands in for it, and the outputs that name readings leave it out.
  std::optional<tText> nameFailure;
  tNumber value;     // degrees Celsius, volts, rpm, percent or bytes

  // Limits (rails) or thresholds (temperatures) that apply.
  tNumber lower;
  tNumber upper;
  tNumber nominal;   // rails
  tNumber location;  // temperatures: 0 intake, 1 exhaust, 2 other
  // Fans: status flag (1 turning, 0 failed), setpoint and raw setting.
  tNumber fanStatus;
  tNumber setpointPercent;
  tNumber setting;
};

// Every value of a reading that has a read of its own, in one list for what
// applies to all of them alike: which library answered it, whether its
// code says the part is gone.
inline constexpr tNumber tReading::*kReadingNumbers[] = {
    &tReading::value,    &tReading::lower,     &tReading::upper,           &tReading::nominal,
    &tReading::location, &tReading::fanStatus, &tReading::setpointPercent, &tReading::setting};

// A group whose item count could not be read, so its readings are unknown.
struct tGroupFailure {
  eGroup group;
  int32_t code;
  const char* source = nullptr;
};

// A group that reports more items than halvekmon reads: only the first
// `shown` of its `reported` items are read and shown.
struct tGroupCut {
  eGroup group;
  uint32_t reported;
  uint32_t shown;
};

// A descriptive attribute of a part: model, names, identification strings,
// processor data.
struct tAttribute {
  std::string key;    // stable name in JSON, e.g. "model", "processor_clock"
  std::string label;  // table label, e.g. "Model", "Clock"
  std::string unit;   // empty for texts and plain numbers
  bool isText = true;
  tText text;
  tNumber number;
};

struct tPart {
  std::string resource;
  uint32_t openOptions = 0;
  bool named = false;        // given on the command line rather than found in the configuration
  bool opened = false;
  int32_t openCode = 0;      // outcome of the open (or -52007 when the part gave no answer in time)
  // Opened, then lost in this pass (see PartHealth.h): its session is closed,
  // openCode and openSource say what the read that lost it answered, and
  // lossReason how it was lost.
  bool lost = false;
  const char* lossReason = nullptr;
  bool answered = true;      // false: still busy when the time for an answer ran out
  bool controller = false;   // the controller the library runs on
  eManagement management = eManagement::kUnknown;
  std::string openSource;            // the vendor libraries an open failure may come from
  std::string openProblem;           // said instead of the open code's text, e.g. for an unknown name
  tNumber deviceType;        // 0 monitor module, 1 PXI controller, 2 PXIe chassis, 3 PXIe controller
  std::vector<tAttribute> attributes;
  std::vector<tReading> readings;
  std::vector<tGroupFailure> groupFailures;
  std::vector<tGroupCut> groupCuts;
};

// Where the list of configured parts came from.
struct tListing {
  bool attempted = false;  // the default view lists the configured parts
  int32_t code = 0;        // 0: listed; otherwise why the list is incomplete
  std::string reason;
};

struct tSnapshot {
  std::string libraryVersion;
  std::chrono::system_clock::time_point takenAt{};  // when the look began
  tListing listing;
  std::vector<tPart> parts;
};

// "PXI Express chassis", "chassis monitor module", ...
std::string KindText(const tPart& part);

// "temperature", "rail", "fan", "load", "memory"
const char* GroupKey(eGroup group);

// "10000 reported, only the first 1024 shown"
std::string CutText(const tGroupCut& cut);

// The names of the part's readings, in their order, each unique within the
// part even when the hardware gives two readings the same name: the second
// "Temp" becomes "Temp (2)".
std::vector<std::string> UniqueReadingNames(const tPart& part);

}  // namespace halvekmon
