#include <array>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tools/halvekmon/output/NumberText.h"
#include "tools/halvekmon/output/Output.h"
#include "tools/halvekmon/output/TextSafety.h"
#include "tools/halvekmon/reading/Assessment.h"
#include "tools/halvekmon/reading/PartHealth.h"

namespace halvekmon {
namespace {

// Every family the monitor writes, in the order it writes them.
enum class eFamily {
  kUp,
  kPartInfo,
  kConfigurationListed,
  kTemperature,
  kTemperatureLowerThreshold,
  kTemperatureUpperThreshold,
  kRail,
  kRailNominal,
  kRailLowerLimit,
  kRailUpperLimit,
  kFanSpeed,
  kFanOk,
  kFanSetpoint,
  kFanSetting,
  kProcessorLoad,
  kProcessorClock,
  kProcessorVolts,
  kMemory,
  kReadErrors,
  kGroupReadErrors,
  kGroupReadingsNotShown,
  kSensorStatus,
  kScrapeDuration,
  kScrapeErrors,
};

struct tFamily {
  const char* name;
  const char* help;
};

// In the order of eFamily.
const tFamily kFamilies[] = {
    {"halvek_up",
     "1 when a monitored part could be opened and answered, else 0; none for a part that no device type monitors."},
    {"halvek_part_info", "Kind, model and state (monitored or not_monitored) of the part; always 1."},
    {"halvek_configuration_listed",
     "1 when the PXI configuration library listed the configured parts in this sample, else 0; none when the parts "
     "are named."},
    {"halvek_temperature_celsius", "Temperature in degrees Celsius."},
    {"halvek_temperature_lower_threshold_celsius", "Lower temperature threshold in degrees Celsius."},
    {"halvek_temperature_upper_threshold_celsius", "Upper temperature threshold in degrees Celsius."},
    {"halvek_rail_volts", "Voltage rail reading in volts."},
    {"halvek_rail_nominal_volts", "Nominal voltage of the rail in volts."},
    {"halvek_rail_lower_limit_volts", "Lower limit of the rail in volts."},
    {"halvek_rail_upper_limit_volts", "Upper limit of the rail in volts."},
    {"halvek_fan_speed_rpm", "Fan speed in revolutions per minute."},
    {"halvek_fan_ok", "Fan status flag: 1 turning, 0 failed."},
    {"halvek_fan_setpoint_percent", "Fan speed setpoint in percent."},
    {"halvek_fan_setting", "Fan setting as the management controller keeps it."},
    {"halvek_processor_load_percent", "Processor load in percent."},
    {"halvek_processor_clock_hertz", "Processor clock in hertz."},
    {"halvek_processor_volts", "Processor core voltage in volts."},
    {"halvek_memory_bytes", "Memory of the controller in bytes."},
    {"halvek_read_errors", "Reads of this reading's value and limits that failed in this sample."},
    {"halvek_group_read_errors",
     "Reads of a whole group (rail, temperature, fan) that failed in this sample: its count, or the name of one of "
     "its readings, which then has no series of its own."},
    {"halvek_group_readings_not_shown",
     "Readings a group reports beyond the first 1024, which halvekmon does not read or show."},
    {"halvek_sensor_status",
     "State of a health reading: 0 ok, 1 warning or unreadable, 2 out of its limits or fan stopped or failed."},
    {"halvek_scrape_duration_seconds", "Time this scrape took to read the parts, in seconds."},
    {"halvek_scrape_errors",
     "Parts that are down, a configuration that could not be listed, and reads that failed, in this scrape."},
};

constexpr size_t kFamilyCount = std::size(kFamilies);
static_assert(static_cast<size_t>(eFamily::kScrapeErrors) + 1 == kFamilyCount, "a name and help for every family");

// The samples of each family, gathered apart while the parts are read
// through, since the format keeps each family's samples together; then
// written out in one piece, family after family.
class tExposition {
 public:
  void Add(eFamily family, const std::string& labels, double value) {
    const size_t index = static_cast<size_t>(family);
    std::string& lines = samples_[index];
    lines += kFamilies[index].name;
    if (!labels.empty()) {
      lines += '{';
      lines += labels;
      lines += '}';
    }
    lines += ' ';
    AppendShortestText(lines, value);
    lines += '\n';
  }

  // The text, in a string with room for `more` bytes that the caller appends.
  std::string Text(size_t more = 0) const {
    size_t size = more;
    for (size_t index = 0; index < kFamilyCount; ++index) {
      if (!samples_[index].empty()) size += HeaderSize(index) + samples_[index].size();
    }
    std::string out;
    out.reserve(size);
    for (size_t index = 0; index < kFamilyCount; ++index) {
      if (samples_[index].empty()) continue;
      const tFamily& family = kFamilies[index];
      out.append("# HELP ").append(family.name).append(" ").append(family.help).append("\n");
      out.append("# TYPE ").append(family.name).append(" gauge\n");
      out += samples_[index];
    }
    return out;
  }

 private:
  static size_t HeaderSize(size_t index) {
    const tFamily& family = kFamilies[index];
    return std::strlen("# HELP  \n# TYPE  gauge\n") + 2 * std::strlen(family.name) + std::strlen(family.help);
  }

  std::array<std::string, kFamilyCount> samples_;
};

// Appends the text as a label value: in its safe form, with backslashes and
// quotes escaped.
void AppendLabelValue(std::string& out, const std::string& text) {
  for (const char c : SafeText(text)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
}

// `resource="PXIChassis1"`: the part's label, which its samples share.
std::string ResourceLabel(const std::string& resource) {
  std::string label = "resource=\"";
  AppendLabelValue(label, resource);
  label += '"';
  return label;
}

// `resource="...",sensor="Temp 1"` into `labels`, which one reading's
// samples share and the next reading's reuse.
void SensorLabels(const std::string& resourceLabel, const std::string& sensor, std::string& labels) {
  labels.assign(resourceLabel);
  labels += ",sensor=\"";
  AppendLabelValue(labels, sensor);
  labels += '"';
}

std::string PartInfoLabels(const std::string& resourceLabel, const std::string& kind, const std::string& model,
                           const char* state) {
  std::string labels = resourceLabel;
  labels += ",kind=\"";
  AppendLabelValue(labels, kind);
  labels += "\",model=\"";
  AppendLabelValue(labels, model);
  labels.append("\",state=\"").append(state).append("\"");
  return labels;
}

std::string GroupLabels(const std::string& resourceLabel, eGroup group) {
  return resourceLabel + ",group=\"" + GroupKey(group) + "\"";
}

// A quantity of a reading and the family it goes to.
struct tSeries {
  eFamily family;
  tNumber tReading::*read;
};

const tSeries kTemperatureSeries[] = {{eFamily::kTemperature, &tReading::value},
                                      {eFamily::kTemperatureLowerThreshold, &tReading::lower},
                                      {eFamily::kTemperatureUpperThreshold, &tReading::upper}};
const tSeries kRailSeries[] = {{eFamily::kRail, &tReading::value},
                               {eFamily::kRailNominal, &tReading::nominal},
                               {eFamily::kRailLowerLimit, &tReading::lower},
                               {eFamily::kRailUpperLimit, &tReading::upper}};
const tSeries kFanSeries[] = {{eFamily::kFanSpeed, &tReading::value},
                              {eFamily::kFanOk, &tReading::fanStatus},
                              {eFamily::kFanSetpoint, &tReading::setpointPercent},
                              {eFamily::kFanSetting, &tReading::setting}};
const tSeries kLoadSeries[] = {{eFamily::kProcessorLoad, &tReading::value}};
const tSeries kMemorySeries[] = {{eFamily::kMemory, &tReading::value}};

// The series of a reading's group, as a range.
struct tSeriesList {
  const tSeries* first;
  const tSeries* last;
  const tSeries* begin() const { return first; }
  const tSeries* end() const { return last; }
};

tSeriesList SeriesOf(const tReading& reading) {
  switch (reading.group) {
    case eGroup::kTemperature:
      return {std::begin(kTemperatureSeries), std::end(kTemperatureSeries)};
    case eGroup::kRail:
      return {std::begin(kRailSeries), std::end(kRailSeries)};
    case eGroup::kFan:
      return {std::begin(kFanSeries), std::end(kFanSeries)};
    case eGroup::kLoad:
      return {std::begin(kLoadSeries), std::end(kLoadSeries)};
    case eGroup::kMemory:
      break;
  }
  return {std::begin(kMemorySeries), std::end(kMemorySeries)};
}

// Failed reads of a reading's value and limits; attributes the part does not
// offer at all are no errors.
int ReadErrors(const tReading& reading) {
  int errors = 0;
  for (const tSeries& series : SeriesOf(reading)) {
    const tNumber& read = reading.*series.read;
    if (read.Failed()) ++errors;
  }
  return errors;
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
  const std::string resource = ResourceLabel(part.resource);
  // A part that no device type claims is known, but not monitored: it gets
  // no halvek_up, so that an alert on a part that is down never fires for it.
  const ePartState state = StateOf(part);
  if (state == ePartState::kNotMonitored) {
    out.Add(eFamily::kPartInfo, PartInfoLabels(resource, "", "", StateName(state)), 1);
    return;
  }
  const bool up = state == ePartState::kUp;
  out.Add(eFamily::kUp, resource, up ? 1 : 0);
  if (!up) return;
  std::string labels;
  std::string model;
  for (const tAttribute& attribute : part.attributes) {
    if (attribute.key == "model" && attribute.text.Ok()) model = *attribute.text.value;
    if (attribute.key == "processor_clock" && attribute.number.Ok()) {
      SensorLabels(resource, "processor", labels);
      out.Add(eFamily::kProcessorClock, labels, *attribute.number.value);
    }
    if (attribute.key == "processor_voltage" && attribute.number.Ok()) {
      SensorLabels(resource, "processor", labels);
      out.Add(eFamily::kProcessorVolts, labels, *attribute.number.value);
    }
  }
  out.Add(eFamily::kPartInfo, PartInfoLabels(resource, KindText(part), model, "monitored"), 1);
  const std::vector<std::string> sensors = UniqueReadingNames(part);
  for (size_t i = 0; i < part.readings.size(); ++i) {
    const tReading& reading = part.readings[i];
    if (reading.nameFailure) continue;
    SensorLabels(resource, sensors[i], labels);
    for (const tSeries& series : SeriesOf(reading)) {
      const tNumber& read = reading.*series.read;
      if (read.Ok()) out.Add(series.family, labels, *read.value);
    }
    out.Add(eFamily::kReadErrors, labels, ReadErrors(reading));
    if (IsHealthGroup(reading.group)) out.Add(eFamily::kSensorStatus, labels, ReadingSeverity(reading));
  }
  for (const auto& [group, errors] : GroupReadErrors(part)) {
    out.Add(eFamily::kGroupReadErrors, GroupLabels(resource, group), errors);
  }
  for (const tGroupCut& cut : part.groupCuts) {
    out.Add(eFamily::kGroupReadingsNotShown, GroupLabels(resource, cut.group), cut.reported - cut.shown);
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
  for (const tReading& reading : part.readings) errors += ReadErrors(reading);
  return errors;
}

bool ListingFailed(const tListing& listing) { return listing.attempted && listing.code != 0; }

// The exporter's own families follow the parts' in its answer: room for them
// is kept, so that they are appended without another copy of the text.
constexpr size_t kScrapeMetricsRoom = 512;

}  // namespace

std::string RenderPrometheus(const tSnapshot& snapshot) {
  tExposition out;
  if (snapshot.listing.attempted) {
    out.Add(eFamily::kConfigurationListed, "", ListingFailed(snapshot.listing) ? 0 : 1);
  }
  for (const tPart& part : snapshot.parts) AddPart(part, out);
  return out.Text(kScrapeMetricsRoom);
}

std::string RenderScrapeMetrics(const tSnapshot& snapshot, double seconds) {
  tExposition out;
  int errors = ListingFailed(snapshot.listing) ? 1 : 0;
  for (const tPart& part : snapshot.parts) errors += ScrapeErrors(part);
  out.Add(eFamily::kScrapeDuration, "", seconds);
  out.Add(eFamily::kScrapeErrors, "", errors);
  return out.Text();
}

}  // namespace halvekmon
