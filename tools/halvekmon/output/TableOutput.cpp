/*
 * Renders a snapshot as plain text, one block per part, with a blank line between blocks. PartRows
 * turns a part into rows of strings, and AppendAligned writes them once the whole block is there,
 * since column widths depend on all its rows. Readings become rows through ReadingRow, or through
 * LoadSummaryRow when processor loads are folded together. Their verdicts come from Judge, which
 * the exit status uses too, so a change there shows in both.
 */
#include <string>
#include <vector>

#include "tools/halvekmon/reading/Assessment.h"
#include "tools/halvekmon/cli/FanSettingWords.h"
#include "tools/halvekmon/output/NumberText.h"
#include "tools/halvekmon/output/Output.h"
#include "tools/halvekmon/reading/PartHealth.h"
#include "tools/halvekmon/reading/PartKind.h"
#include "tools/halvekmon/reading/ResourceNames.h"
#include "tools/halvekmon/output/StatusText.h"
#include "tools/halvekmon/output/TextSafety.h"
#include "tools/halvekmon/output/StandardStreams.h"

namespace halvekmon {
namespace {

// PartRows fills the four strings by position and leaves `reading` false, so the order of the
// members matters.
struct tRow {
  std::string label;
  std::string value;
  std::string detail;
  std::string status;
  bool reading = false;  // readings align their value, limits and status in columns
};

// The value with the given number of decimals, with a sign when asked.
std::string Fixed(double value, int decimals, bool sign = false) { return FixedText(value, decimals, sign); }

// Columns are aligned by what a terminal shows, so "°" counts once.
size_t DisplayWidth(const std::string& text) {
  // UTF-8 continuation bytes have the form 10xxxxxx, and the mask finds exactly those: "°C" is the
  // three bytes C2 B0 43 and counts as two.
  size_t width = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  }
  return width;
}

// Text as wide as the column or wider comes back uncut; the test also keeps the unsigned
// subtraction from wrapping to a huge count.
std::string Padded(const std::string& text, size_t width) {
  const size_t shown = DisplayWidth(text);
  return shown >= width ? text : text + std::string(width - shown, ' ');
}

std::string FormatValue(eGroup group, double value) {
  switch (group) {
    case eGroup::kTemperature:
      return Fixed(value, 1, true) + " " + DegreeSign() + "C";
    case eGroup::kRail:
      return Fixed(value, 2, true) + " V";
    case eGroup::kFan:
      return Fixed(value, 0) + " RPM";
    case eGroup::kLoad:
      return Fixed(value, 1) + " %";
    case eGroup::kMemory:
      break;
  }
  // Memory leaves the switch to arrive here: 3221225472 divided by 1024 three times gives "3.00
  // GiB".
  return Fixed(value / (1024.0 * 1024.0 * 1024.0), 2) + " GiB";
}

// Dereferences the text or number without a check, so the caller must have found it Ok first, as
// PartRows does.
std::string FormatAttribute(const tAttribute& attribute) {
  if (attribute.isText) return *attribute.text.value;
  const double value = *attribute.number.value;
  // From 1e9 up the value is shown in GHz, below that in whole MHz: 2400000000 gives "2.40 GHz"
  // and 800000000 gives "800 MHz".
  if (attribute.unit == "Hz") return value >= 1e9 ? Fixed(value / 1e9, 2) + " GHz" : Fixed(value / 1e6, 0) + " MHz";
  if (attribute.unit == "V") return Fixed(value, 2) + " V";
  return Fixed(value, 0);
}

// Takes whatever has a `code` and a `source`, so numbers and group failures are worded alike.
template <typename tRead>
std::string Unreadable(const tRead& read) {
  return "unreadable: " + DescribeRead(read);
}

// Points into the reading it was made from and must not outlive it.
struct tLimit {
  const char* name;
  const tNumber* read;
};

// The order here is both the order shown and the order in which UnreadableLimit looks for a
// failure; groups without limits give an empty list.
std::vector<tLimit> LimitsOf(const tReading& reading) {
  if (reading.group == eGroup::kRail) {
    return {{"min", &reading.lower}, {"max", &reading.upper}, {"nominal", &reading.nominal}};
  }
  if (reading.group == eGroup::kTemperature) return {{"low", &reading.lower}, {"high", &reading.upper}};
  return {};
}

// A settable fan's setting and speed setpoint, as --set writes them.
std::string FormatFanSettings(const tReading& fan) {
  std::string shown;
  if (fan.setting.Ok()) {
    const auto value = static_cast<uint32_t>(*fan.setting.value);
    // A value without a word is shown as its number, so 7 would become "setting 7" if FanModeWord
    // knows none for it.
    shown = "setting " + FanModeWord(value).value_or(std::to_string(value));
  }
  if (fan.setpointPercent.Ok()) {
    shown += (shown.empty() ? "" : ", ") + std::string("setpoint ") + Fixed(*fan.setpointPercent.value, 0) + " %";
  }
  return shown.empty() ? "" : "(" + shown + ")";
}

// The limits that apply, as `sensors` shows them; one that could not be read
// is "n/a" here and said in the status column. A fan shows its settings.
std::string FormatLimits(const tReading& reading) {
  if (reading.group == eGroup::kFan) return FormatFanSettings(reading);
  std::string shown;
  for (const tLimit& limit : LimitsOf(reading)) {
    std::string value;
    if (limit.read->Ok()) {
      value = FormatValue(reading.group, *limit.read->value);
    } else if (limit.read->Failed()) {
      value = "n/a";
    } else {
      // A limit neither read nor failed is left out altogether, without even an "n/a".
      continue;
    }
    shown += (shown.empty() ? "" : ", ") + std::string(limit.name) + " = " + value;
  }
  return shown.empty() ? "" : "(" + shown + ")";
}

// "max unreadable: ... (-1234)" for the first limit that could not be read.
std::string UnreadableLimit(const tReading& reading) {
  // Judge reports an unreadable limit for the lower or upper one only, and both stand before
  // "nominal" in the list, so for such a verdict the limit named here is the one that caused it.
  for (const tLimit& limit : LimitsOf(reading)) {
    if (LimitUnreadable(*limit.read)) return std::string(limit.name) + " " + Unreadable(*limit.read);
  }
  return "";
}

std::string ReadingLabel(const tReading& reading, bool controller) {
  if (controller && reading.group == eGroup::kTemperature) return reading.name + " temperature";
  if (reading.group == eGroup::kLoad) return reading.name + " load";
  if (reading.group == eGroup::kMemory) return reading.name + " memory";
  return reading.name;
}

tRow ReadingRow(const tReading& reading, bool controller) {
  tRow row;
  row.reading = true;
  row.label = ReadingLabel(reading, controller);
  row.value = reading.value.Ok() ? FormatValue(reading.group, *reading.value.value) : "n/a";
  row.detail = FormatLimits(reading);
  const eVerdict verdict = Judge(reading);
  // Failed reads and failed limits carry their code into the status; other verdicts are shown as a
  // word, and only for groups that count towards health. A fan reported as failed can have "n/a"
  // as its value, because Judge looks at the fan status before the speed.
  if (verdict == eVerdict::kUnreadable) {
    row.status = Unreadable(reading.value);
  } else if (verdict == eVerdict::kLimitUnreadable) {
    row.status = UnreadableLimit(reading);
  } else if (IsHealthGroup(reading.group)) {
    row.status = VerdictText(verdict);
  }
  // A code above zero is a warning that came along with the value, so it is added to the verdict
  // instead of replacing it.
  if (reading.value.code > 0) row.status += (row.status.empty() ? "" : ", ") + DescribeStatus(reading.value.code);
  if (reading.nameFailure) {
    row.status += (row.status.empty() ? "" : "; ") + ("name " + Unreadable(*reading.nameFailure));
  }
  return row;
}

// Per-processor loads that all failed the same way make one row, not one per
// processor.
bool SameLoadFailure(const tReading& first, const tReading& next) {
  // Only the name of `next` is tested against "total"; AppendReadingRows tests the first one's
  // name itself before calling.
  return first.group == eGroup::kLoad && next.group == eGroup::kLoad && next.name != "total" && !first.value.Ok() &&
         !next.value.Ok() && first.value.code == next.value.code;
}

bool IsProcessorLoad(const tReading& reading) { return reading.group == eGroup::kLoad && reading.name != "total"; }

// One row for every processor's load: how many, their average and the
// highest, so that a many-core controller does not fill the screen.
tRow LoadSummaryRow(const std::vector<const tReading*>& loads) {
  // Expects at least one load. The average covers only the loads that could be read: 10 and 30
  // with a third one failed give 20.0 %, and the failure is counted at the end of the status.
  tRow row;
  row.reading = true;
  row.label = "processor load";
  double sum = 0;
  const tReading* highest = nullptr;
  const tReading* failed = nullptr;
  size_t read = 0;
  for (const tReading* load : loads) {
    if (!load->value.Ok()) {
      if (failed == nullptr) failed = load;
      continue;
    }
    ++read;
    sum += *load->value.value;
    // The strict comparison keeps the first of several equally high loads.
    if (highest == nullptr || *load->value.value > *highest->value.value) highest = load;
  }
  const std::string count = std::to_string(loads.size()) + (loads.size() == 1 ? " processor" : " processors");
  // Returning here avoids a division by zero below; `failed` is set, because the list is not empty
  // and none of it was read.
  if (read == 0) {
    row.value = "n/a";
    row.status = count + " " + Unreadable(failed->value);
    return row;
  }
  row.value = FormatValue(eGroup::kLoad, sum / static_cast<double>(read));
  row.status = "average of " + count + ", highest " + FormatValue(eGroup::kLoad, *highest->value.value) + " on " +
               highest->name;
  if (failed != nullptr) row.status += "; " + std::to_string(loads.size() - read) + " " + Unreadable(failed->value);
  return row;
}

void AppendReadingRows(const tPart& part, bool perCpu, std::vector<tRow>& rows) {
  const std::vector<tReading>& readings = part.readings;
  for (size_t i = 0; i < readings.size(); ++i) {
    // Without perCpu, each unbroken run of processor loads becomes one summary row; a "total" is
    // not part of a run and keeps its own row.
    if (!perCpu && IsProcessorLoad(readings[i])) {
      std::vector<const tReading*> loads;
      for (; i < readings.size() && IsProcessorLoad(readings[i]); ++i) loads.push_back(&readings[i]);
      rows.push_back(LoadSummaryRow(loads));
      // The inner loop stops one past the run, so this step back lets the outer ++i land on the
      // first reading after it. At least one load was taken, so `i` cannot drop below zero here.
      --i;
      continue;
    }
    // Finds the end of a run of processor loads that failed with the same code. Loads named "4",
    // "5" and "6" failing alike give one row, "4-6 load"; any other reading is a run of one.
    size_t last = i;
    while (last + 1 < readings.size() && readings[i].name != "total" && SameLoadFailure(readings[i], readings[last + 1])) {
      ++last;
    }
    tRow row = ReadingRow(readings[i], part.controller);
    if (last > i) row.label = readings[i].name + "-" + readings[last].name + " load";
    rows.push_back(row);
    i = last;
  }
}

std::vector<tRow> PartRows(const tPart& part, bool perCpu) {
  std::vector<tRow> rows;
  // The three early returns go from no answer to lost to not opened, and the first that applies is
  // the part's only row.
  if (!part.answered) {
    rows.push_back({"No answer", "", "", DescribeStatus(part.openCode)});
    return rows;
  }
  if (part.lost) {
    rows.push_back({"Down", "", "", DownText(part)});
    return rows;
  }
  if (!part.opened) {
    // Only a part that is not `named` can be "Not monitored"; a named one with the same code is
    // shown as "Cannot open".
    const bool unclaimed = !part.named && IsUnclaimed(part.openCode);
    rows.push_back({unclaimed ? "Not monitored" : "Cannot open", "", "", DescribeOpenFailure(part)});
    return rows;
  }
  rows.push_back({"Kind", ManagedKindText(part), "", ""});
  for (const tAttribute& attribute : part.attributes) {
    const std::string label = AttributeLabel(attribute, part.management);
    if (label.empty()) continue;
    const bool ok = attribute.isText ? attribute.text.Ok() : attribute.number.Ok();
    // A failed text is recast as a number without a value, so that one path below reports both
    // kinds.
    const tNumber failed = attribute.isText ? tNumber{std::nullopt, attribute.text.code, attribute.text.source}
                                            : attribute.number;
    if (ok) {
      // A text that was read but is empty makes no row.
      if (!attribute.isText || !attribute.text.value->empty()) rows.push_back({label, FormatAttribute(attribute), "", ""});
    } else if (!IsNotOffered(failed.code)) {
      // Attributes that are merely not offered are left out, so "n/a" here means a read that
      // failed for another reason.
      rows.push_back({label, "n/a", "", Unreadable(failed)});
    }
  }
  for (const tGroupFailure& failure : part.groupFailures) {
    rows.push_back({std::string(GroupKey(failure.group)) + " count", "n/a", "", Unreadable(failure)});
  }
  for (const tGroupCut& cut : part.groupCuts) {
    rows.push_back({std::string(GroupKey(cut.group)) + " count", std::to_string(cut.reported), "",
                    "warning: only the first " + std::to_string(cut.shown) + " are shown"});
  }
  AppendReadingRows(part, perCpu, rows);
  return rows;
}

// Measures all rows first and writes them second. Every row widens the label column, but only
// readings widen the value and detail columns, so a long attribute text does not push the readings
// apart.
void AppendAligned(const std::vector<tRow>& rows, std::string& out) {
  size_t label = 0, value = 0, detail = 0;
  for (const tRow& row : rows) {
    // The extra one is for the colon, and padding to `label + 1` adds a space: with "Inlet" as the
    // longest label the values start after "Inlet: ", at seven characters.
    label = std::max(label, DisplayWidth(row.label) + 1);
    if (!row.reading) continue;
    value = std::max(value, DisplayWidth(row.value));
    detail = std::max(detail, DisplayWidth(row.detail));
  }
  for (const tRow& row : rows) {
    std::string line = Padded(row.label + ":", label + 1);
    if (row.reading) {
      line += Padded(row.value, value);
      // The column disappears for the whole block when no reading has limits or settings to show.
      if (detail > 0) line += "  " + Padded(row.detail, detail);
      line += "  " + row.status;
    } else {
      line += row.value;
      if (!row.status.empty()) line += (row.value.empty() ? "" : "  ") + row.status;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
}

}  // namespace

// Appends each part's block to the same string, so a non-empty `out` is what tells that a
// separating blank line is due.
std::string RenderTable(const tSnapshot& snapshot, bool perCpu) {
  std::string out;
  for (const tPart& part : snapshot.parts) {
    if (!out.empty()) out += "\n";
    out += SafeText(part.resource) + "\n";
    AppendAligned(PartRows(part, perCpu), out);
  }
  // A failed listing is told after the parts, and also when there are none, so a short table is
  // not taken for a complete one.
  if (snapshot.listing.attempted && snapshot.listing.code != 0) {
    if (!out.empty()) out += "\n";
    out += "Configured parts not all listed: " + snapshot.listing.reason + ": " +
           DescribeStatus(snapshot.listing.code, ConfigurationLibrarySource()) + "\n";
  }
  return out;
}

}  // namespace halvekmon
