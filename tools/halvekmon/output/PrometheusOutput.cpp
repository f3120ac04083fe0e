#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tools/halvekmon/reading/Assessment.h"
#include "tools/halvekmon/output/Output.h"
#include "tools/halvekmon/output/TextSafety.h"
#include "tools/halvekmon/reading/PartHealth.h"

namespace halvekmon {
namespace {

struct tFamily {
  const char* name;
  const char* help;
  std::vector<std::string> samples;
};

// Every family the monitor writes, in the order it writes them; each
// family's samples stay together, as the format requires.
const tFamily kFamilies[] = {
    {"halvek_up", "1 when a monitored part could be opened and answered, else 0; none for a part that no device type monitors.", {}},
    {"halvek_part_info", "Kind, model and state (monitored or not_monitored) of the part; always 1.", {}},
    {"halvek_configuration_listed", "1 when the PXI configuration library listed the configured parts in this sample, else 0; none when the parts are named.", {}},
    {"halvek_temperature_celsius", "Temperature in degrees Celsius.", {}},
    {"halvek_temperature_lower_threshold_celsius", "Lower temperature threshold in degrees Celsius.", {}},
    {"halvek_temperature_upper_threshold_celsius", "Upper temperature threshold in degrees Celsius.", {}},
    {"halvek_rail_volts", "Voltage rail reading in volts.", {}},
    {"halvek_rail_nominal_volts", "Nominal voltage of the rail in volts.", {}},
    {"halvek_rail_lower_limit_volts", "Lower limit of the rail in volts.", {}},
    {"halvek_rail_upper_limit_volts", "Upper limit of the rail in volts.", {}},
    {"halvek_fan_speed_rpm", "Fan speed in revolutions per minute.", {}},
    {"halvek_fan_ok", "Fan status flag: 1 turning, 0 failed.", {}},
    {"halvek_fan_setpoint_percent", "Fan speed setpoint in percent.", {}},
    {"halvek_fan_setting", "Fan setting as the management controller keeps it.", {}},
    {"halvek_processor_load_percent", "Processor load in percent.", {}},
    {"halvek_processor_clock_hertz", "Processor clock in hertz.", {}},
    {"halvek_processor_volts", "Processor core voltage in volts.", {}},
    {"halvek_memory_bytes", "Memory of the controller in bytes.", {}},
    {"halvek_read_errors", "Reads of this reading's value and limits that failed in this sample.", {}},
    {"halvek_group_read_errors", "Reads of a whole group (rail, temperature, fan) that failed in this sample: its count, or the name of one of its readings, which then has no series of its own.", {}},
    {"halvek_sensor_status", "State of a health reading: 0 ok, 1 warning or unreadable, 2 out of its limits or fan stopped or failed.", {}},
    {"halvek_scrape_duration_seconds", "Time this scrape took to read the parts, in seconds.", {}},
    {"halvek_scrape_errors", "Parts that are down, a configuration that could not be listed, and reads that failed, in this scrape.", {}},
};

class tExposition {
 public:
  tExposition() : families_(std::begin(kFamilies), std::end(kFamilies)) {}

  void Add(const std::string& family, const std::string& labels, double value) {
    for (tFamily& known : families_) {
      if (family == known.name) {
        known.samples.push_back(family + (labels.empty() ? "" : "{" + labels + "}") + " " + FormatValue(value));
        return;
      }
    }
  }

  std::string Text() const {
    std::string out;
    for (const tFamily& family : families_) {
      if (family.samples.empty()) continue;
      out += std::string("# HELP ") + family.name + " " + family.help + "\n";
      out += std::string("# TYPE ") + family.name + " gauge\n";
      for (const std::string& sample : family.samples) out += sample + "\n";
    }
    return out;
  }

 private:
  // Whole numbers as such; others in the shortest text that reads back as
  // the same number.
  static std::string FormatValue(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    char text[40];
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
      std::snprintf(text, sizeof text, "%.0f", value);
      return text;
    }
    for (int precision = 1; precision <= 17; ++precision) {
      std::snprintf(text, sizeof text, "%.*g", precision, value);
      if (std::strtod(text, nullptr) == value) break;
    }
    return text;
  }

  std::vector<tFamily> families_;
};

std::string LabelValue(const std::string& text) {
  std::string escaped;
  for (const char c : SafeText(text)) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string Labels(const std::string& resource, const std::string& sensor) {
  return "resource=\"" + LabelValue(resource) + "\",sensor=\"" + LabelValue(sensor) + "\"";
}

struct tSeries {
  const char* family;
  const tNumber* read;
};

std::vector<tSeries> SeriesOf(const tReading& reading) {
  switch (reading.group) {
    case eGroup::kTemperature:
      return {{"halvek_temperature_celsius", &reading.value},
              {"halvek_temperature_lower_threshold_celsius", &reading.lower},
              {"halvek_temperature_upper_threshold_celsius", &reading.upper}};
    case eGroup::kRail:
      return {{"halvek_rail_volts", &reading.value},
              {"halvek_rail_nominal_volts", &reading.nominal},
              {"halvek_rail_lower_limit_volts", &reading.lower},
              {"halvek_rail_upper_limit_volts", &reading.upper}};
    case eGroup::kFan:
      return {{"halvek_fan_speed_rpm", &reading.value},
              {"halvek_fan_ok", &reading.fanStatus},
              {"halvek_fan_setpoint_percent", &reading.setpointPercent},
              {"halvek_fan_setting", &reading.setting}};
    case eGroup::kLoad:
      return {{"halvek_processor_load_percent", &reading.value}};
    case eGroup::kMemory:
      break;
  }
  return {{"halvek_memory_bytes", &reading.value}};
}

// Failed reads of a reading's value and limits; attributes the part does not
// offer at all are no errors.
int ReadErrors(const std::vector<tSeries>& series) {
  int errors = 0;
  for (const tSeries& one : series) {
    if (!one.read->Ok() && one.read->code != 0 && !one.read->NotOffered()) ++errors;
  }
  return errors;
}

std::string PartInfoLabels(const std::string& resource, const std::string& kind, const std::string& model,
                           const char* state) {
  return "resource=\"" + LabelValue(resource) + "\",kind=\"" + LabelValue(kind) + "\",model=\"" + LabelValue(model) +
         "\",state=\"" + state + "\"";
}

std::string GroupLabels(const std::string& resource, eGroup group) {
  return "resource=\"" + LabelValue(resource) + "\",group=\"" + GroupKey(group) + "\"";
}

// Failed reads of whole groups: counts that could not be read, and readings
// whose names could not be read, which get no series of their own until
// they have a name.
std::map<eGroup, int> GroupReadErrors(const tPart& part) {
  std::map<eGroup, int> errors;
  for (const tGroupFailure& failure : part.groupFailures) ++errors[failure.group];
  for (const tReading& reading : part.readings) {
    if (reading.nameFailure) ++errors[reading.group];
  }
  return errors;
}

void AddPart(const tPart& part, tExposition& out) {
  // A part that no device type claims is known, but not monitored: it gets
  // no halvek_up, so that an alert on a part that is down never fires for it.
  const ePartState state = StateOf(part);
  if (state == ePartState::kNotMonitored) {
    out.Add("halvek_part_info", PartInfoLabels(part.resource, "", "", "not_monitored"), 1);
    return;
  }
  const bool up = state == ePartState::kUp;
  out.Add("halvek_up", "resource=\"" + LabelValue(part.resource) + "\"", up ? 1 : 0);
  if (!up) return;
  std::string model;
  for (const tAttribute& attribute : part.attributes) {
    if (attribute.key == "model" && attribute.text.Ok()) model = *attribute.text.value;
    if (attribute.key == "processor_clock" && attribute.number.Ok()) {
      out.Add("halvek_processor_clock_hertz", Labels(part.resource, "processor"), *attribute.number.value);
    }
    if (attribute.key == "processor_voltage" && attribute.number.Ok()) {
      out.Add("halvek_processor_volts", Labels(part.resource, "processor"), *attribute.number.value);
    }
  }
  out.Add("halvek_part_info", PartInfoLabels(part.resource, KindText(part), model, "monitored"), 1);
  const std::vector<std::string> sensors = UniqueReadingNames(part);
  for (size_t i = 0; i < part.readings.size(); ++i) {
    const tReading& reading = part.readings[i];
    if (reading.nameFailure) continue;
    const std::vector<tSeries> series = SeriesOf(reading);
    for (const tSeries& one : series) {
      if (one.read->Ok()) out.Add(one.family, Labels(part.resource, sensors[i]), *one.read->value);
    }
    out.Add("halvek_read_errors", Labels(part.resource, sensors[i]), ReadErrors(series));
    if (IsHealthGroup(reading.group)) {
      out.Add("halvek_sensor_status", Labels(part.resource, sensors[i]), ReadingSeverity(reading));
    }
  }
  for (const auto& [group, errors] : GroupReadErrors(part)) {
    out.Add("halvek_group_read_errors", GroupLabels(part.resource, group), errors);
  }
}

int ScrapeErrors(const tPart& part) {
  switch (StateOf(part)) {
    case ePartState::kNotMonitored:
      return 0;
    case ePartState::kDown:
      return 1;
    case ePartState::kUp:
      break;
  }
  int errors = 0;
  for (const auto& group : GroupReadErrors(part)) errors += group.second;
  for (const tReading& reading : part.readings) errors += ReadErrors(SeriesOf(reading));
  return errors;
}

bool ListingFailed(const tListing& listing) { return listing.attempted && listing.code != 0; }

}  // namespace

std::string RenderPrometheus(const tSnapshot& snapshot) {
  tExposition out;
  if (snapshot.listing.attempted) out.Add("halvek_configuration_listed", "", ListingFailed(snapshot.listing) ? 0 : 1);
  for (const tPart& part : snapshot.parts) AddPart(part, out);
  return out.Text();
}

std::string RenderScrapeMetrics(const tSnapshot& snapshot, double seconds) {
  tExposition out;
  int errors = ListingFailed(snapshot.listing) ? 1 : 0;
  for (const tPart& part : snapshot.parts) errors += ScrapeErrors(part);
  out.Add("halvek_scrape_duration_seconds", "", seconds);
  out.Add("halvek_scrape_errors", "", errors);
  return out.Text();
}

}  // namespace halvekmon
