/*
 * Turns a snapshot of the monitored parts into one JSON document. RenderJson serialises what
 * JsonDocument builds: the listing result, then each part with its attributes, readings, failed
 * groups and cut groups. Values pass through a few small helpers that pair a value with its code
 * and text, so a failed read shows as null with the reason beside it. The JSON type keeps
 * insertion order, so the order of the assignments is the order of the keys in the output.
 */
#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "tools/halvekmon/reading/Assessment.h"
#include "tools/halvekmon/output/Output.h"
#include "tools/halvekmon/reading/PartHealth.h"
#include "tools/halvekmon/reading/PartKind.h"
#include "tools/halvekmon/output/StatusText.h"

namespace halvekmon {
namespace {

using tJson = nlohmann::ordered_json;

// Counts, speeds and sizes are whole numbers and are written as such.
tJson Number(double value, bool whole) {
  // Below 2^53 a double holds every whole number exactly and the casts stay in range. A fraction
  // is cut off: 1200.7 is written as 1200. Larger values fall through and are written as floating
  // point.
  if (whole && std::isfinite(value) && std::fabs(value) < 9007199254740992.0) {
    return value < 0 ? tJson(static_cast<int64_t>(value)) : tJson(static_cast<uint64_t>(value));
  }
  // JSON has no form for NaN or infinity, so they become null.
  return std::isfinite(value) ? tJson(value) : tJson(nullptr);
}

// Adds to the object it is given, so the keys land after those already there; a key that exists
// keeps its place and gets the new value.
void PutStatus(tJson& object, int32_t code, const char* source = nullptr) {
  object["code"] = code;
  object["text"] = StatusText(code, source);
}

// The code and text are written for a good read too, so a reader finds the same three keys either
// way.
tJson NumberField(const tNumber& read, bool whole) {
  tJson field;
  field["value"] = read.Ok() ? Number(*read.value, whole) : tJson(nullptr);
  PutStatus(field, read.code, read.source);
  return field;
}

tJson TextField(const tText& read) {
  tJson field;
  field["value"] = read.Ok() ? tJson(*read.value) : tJson(nullptr);
  PutStatus(field, read.code, read.source);
  return field;
}

// Null for an unknown management, which Part writes as JSON null.
const char* ManagementName(eManagement management) {
  switch (management) {
    case eManagement::kCypress:
      return "cypress";
    case eManagement::kStellaris:
      return "stellaris";
    case eManagement::kMonitorModule:
      return "monitor_module";
    case eManagement::kController:
      return "controller";
    case eManagement::kUnknown:
      break;
  }
  return nullptr;
}

const char* UnitName(eGroup group) {
  switch (group) {
    case eGroup::kTemperature:
      return "celsius";
    case eGroup::kRail:
      return "volts";
    case eGroup::kFan:
      return "rpm";
    case eGroup::kLoad:
      return "percent";
    case eGroup::kMemory:
      break;
  }
  return "bytes";
}

// The location arrives as a double and is cut to a whole number before the match, so 1.0 gives
// "exhaust".
const char* LocationName(double location) {
  switch (static_cast<int>(location)) {
    case 0:
      return "intake";
    case 1:
      return "exhaust";
    default:
      return "other";
  }
}

// A secondary value is written when it was asked for: read, or failed.
void PutIfAsked(tJson& reading, const char* key, const tNumber& read, bool whole) {
  // With no value and code 0 the key is left out, so a missing key means not asked and a null
  // value means the read failed.
  if (read.Ok() || read.code != 0) reading[key] = NumberField(read, whole);
}

// Fan speeds and memory sizes are written whole; temperatures, rails and loads keep their
// fractions. The keys after "status" depend on the group.
tJson Reading(const tReading& reading) {
  const bool whole = reading.group == eGroup::kFan || reading.group == eGroup::kMemory;
  tJson out;
  out["group"] = GroupKey(reading.group);
  out["index"] = reading.index;
  // A name that could not be read is no name: null, with the reason beside it.
  out["name"] = reading.nameFailure ? tJson(nullptr) : tJson(reading.name);
  if (reading.nameFailure) {
    tJson failure;
    PutStatus(failure, reading.nameFailure->code, reading.nameFailure->source);
    out["name_error"] = failure;
  }
  out["unit"] = UnitName(reading.group);
  out["value"] = reading.value.Ok() ? Number(*reading.value.value, whole) : tJson(nullptr);
  PutStatus(out, reading.value.code, reading.value.source);
  out["status"] = VerdictText(Judge(reading));
  if (reading.group == eGroup::kRail) {
    PutIfAsked(out, "nominal", reading.nominal, false);
    PutIfAsked(out, "lower_limit", reading.lower, false);
    PutIfAsked(out, "upper_limit", reading.upper, false);
  } else if (reading.group == eGroup::kTemperature) {
    PutIfAsked(out, "lower_threshold", reading.lower, false);
    PutIfAsked(out, "upper_threshold", reading.upper, false);
    // The same rule as PutIfAsked, written out because the value here is a name and not a number.
    if (reading.location.Ok() || reading.location.code != 0) {
      tJson location;
      location["value"] = reading.location.Ok() ? tJson(LocationName(*reading.location.value)) : tJson(nullptr);
      PutStatus(location, reading.location.code, reading.location.source);
      out["location"] = location;
    }
  } else if (reading.group == eGroup::kFan) {
    PutIfAsked(out, "fan_status", reading.fanStatus, true);
    PutIfAsked(out, "setpoint_percent", reading.setpointPercent, true);
    PutIfAsked(out, "setting", reading.setting, true);
  }
  return out;
}

// The keys are the same whether the part is up or not. For a part that is not up, kind, management
// and device_type are null and fans_settable is false, while its attributes, readings and failures
// are still listed as the snapshot holds them.
tJson Part(const tPart& part) {
  tJson out;
  out["resource"] = part.resource;
  out["open_options"] = part.openOptions;
  const ePartState state = StateOf(part);
  const bool up = state == ePartState::kUp;
  out["up"] = up;
  out["state"] = StateName(state);
  out["answered"] = part.answered;
  PutStatus(out, part.openCode, part.openSource.empty() ? nullptr : part.openSource.c_str());
  // Must follow PutStatus: it replaces the general text for the code with the more specific
  // problem, and the key keeps its place.
  if (!part.openProblem.empty()) out["text"] = part.openProblem;
  const std::string library = DownLibrary(part);
  out["library"] = library.empty() ? tJson(nullptr) : tJson(library);
  out["kind"] = up ? tJson(KindText(part)) : tJson(nullptr);
  const char* management = up ? ManagementName(part.management) : nullptr;
  out["management"] = management != nullptr ? tJson(management) : tJson(nullptr);
  out["fans_settable"] = up && FansSettable(part.management);
  out["device_type"] = up && part.deviceType.Ok() ? Number(*part.deviceType.value, true) : tJson(nullptr);
  // Made an object explicitly, since a default value would be written as null and not {} when
  // there are no attributes. The arrays below are made explicitly for the same reason.
  tJson attributes = tJson::object();
  for (const tAttribute& attribute : part.attributes) {
    // Only attributes in volts keep their fraction: 12.05 with unit "V" stays 12.05, while 75.0 in
    // another unit becomes 75.
    const bool whole = attribute.unit != "V";
    attributes[attribute.key] = attribute.isText ? TextField(attribute.text) : NumberField(attribute.number, whole);
  }
  out["attributes"] = attributes;
  tJson readings = tJson::array();
  for (const tReading& reading : part.readings) readings.push_back(Reading(reading));
  out["readings"] = readings;
  tJson groupErrors = tJson::array();
  for (const tGroupFailure& failure : part.groupFailures) {
    tJson error;
    error["group"] = GroupKey(failure.group);
    PutStatus(error, failure.code, failure.source);
    groupErrors.push_back(error);
  }
  out["group_errors"] = groupErrors;
  tJson notShown = tJson::array();
  for (const tGroupCut& cut : part.groupCuts) {
    // A list made up of pairs that each start with a string becomes an object with those keys, not
    // a nested array.
    notShown.push_back({{"group", GroupKey(cut.group)}, {"reported", cut.reported}, {"shown", cut.shown}});
  }
  out["readings_not_shown"] = notShown;
  return out;
}

// RFC 3339 in UTC with milliseconds, e.g. "2026-03-01T12:00:05.250Z".
std::string Rfc3339(std::chrono::system_clock::time_point time) {
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  // For the example above, 1772366405250 ms gives 1772366405 seconds here and a remainder of 250
  // for the last field.
  const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
  // The result points to storage that gmtime shares between calls, so it is used up before
  // anything else can call it.
  const std::tm* utc = std::gmtime(&seconds);
  if (utc == nullptr) return "";
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc->tm_year + 1900, utc->tm_mon + 1,
                utc->tm_mday, utc->tm_hour, utc->tm_min, utc->tm_sec, static_cast<int>(milliseconds % 1000));
  return text;
}

// Cut to milliseconds just as Rfc3339 does, so both times in the document name the same instant;
// dividing by 1000.0 keeps the fraction, as in 1772366405.25.
double UnixSeconds(std::chrono::system_clock::time_point time) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count()) /
         1000.0;
}

}  // namespace

tJson JsonDocument(const tSnapshot& snapshot, int exitStatus) {
  tJson document;
  document["library_version"] = snapshot.libraryVersion;
  document["time"] = Rfc3339(snapshot.takenAt);
  document["unix_seconds"] = UnixSeconds(snapshot.takenAt);
  tJson listing;
  listing["attempted"] = snapshot.listing.attempted;
  PutStatus(listing, snapshot.listing.code, ConfigurationLibrarySource());
  listing["reason"] = snapshot.listing.reason;
  document["listing"] = listing;
  tJson parts = tJson::array();
  for (const tPart& part : snapshot.parts) parts.push_back(Part(part));
  document["parts"] = parts;
  document["exit_status"] = exitStatus;
  return document;
}

// Compact puts the document on one line (indent -1), otherwise it is indented by 2. Without the
// replace handler dump would throw on invalid UTF-8. The final newline ends the document, so
// compact ones written in turn stay one to a line.
std::string RenderJson(const tSnapshot& snapshot, int exitStatus, bool compact) {
  // Texts from the hardware are not trusted to be UTF-8: bad bytes become U+FFFD.
  return JsonDocument(snapshot, exitStatus).dump(compact ? -1 : 2, ' ', false, tJson::error_handler_t::replace) + "\n";
}

}  // namespace halvekmon
