/*
 * Turns one snapshot and the reading history into the JSON status document, and that document into
 * the HTML page. tStatusTexts::For calls StatusDocument, hands its result to RenderStatusPage and
 * keeps both texts until it is given a different snapshot. RenderStatusPage writes the frame and
 * calls PartSection for each part, which writes a row per reading but folds the processors' loads
 * into one. Text taken from the document goes through Escaped before it enters the markup. Only
 * tStatusTexts holds changing state, under its mutex.
 */
#include "tools/halvekmon/exporter/StatusPage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "tools/halvekmon/exporter/StatusPageAssets.h"
#include "tools/halvekmon/output/NumberText.h"
#include "tools/halvekmon/output/Output.h"
#include "tools/halvekmon/reading/Assessment.h"

namespace halvekmon {
namespace {

using tJson = nlohmann::ordered_json;

// Chart reads these samples by position, so the order time, value, severity must stay the same in
// both.
tJson HistoryOf(const std::vector<tReadingHistory::tSample>& samples) {
  tJson list = tJson::array();
  for (const tReadingHistory::tSample& sample : samples) {
    // An explicit null, because a NaN stored in the document would still count as a number and
    // pass Chart's is_number test.
    list.push_back({sample.unixSeconds, std::isnan(sample.value) ? tJson(nullptr) : tJson(sample.value),
                    sample.severity});
  }
  return list;
}

// Both quote signs are covered because results also go into double-quoted attributes. Apply it
// once: a second pass would escape the ampersands of the first.
std::string Escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Null and other values that are not text give empty text, where get would throw; names that could
// not be read rely on this.
std::string Text(const tJson& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

// The same forms as the script's formatValue.
std::string FormatValue(const std::string& unit, double value) {
  if (unit == "celsius") return FixedText(value, 1, true) + " \u00b0C";
  if (unit == "volts") return FixedText(value, 2, true) + " V";
  if (unit == "rpm") return FixedText(value, 0, false) + " RPM";
  if (unit == "percent") return FixedText(value, 1, false) + " %";
  // A unit not named above is taken as bytes: 1610612736 divided by 1024 three times is 1.5 GiB.
  return FixedText(value / (1024.0 * 1024.0 * 1024.0), 2, false) + " GiB";
}

// Finds which limits belong to the reading's group and joins those present with commas, in the
// table's order. A group without an entry, such as load, gives empty text.
std::string LimitsText(const tJson& reading) {
  static const std::map<std::string, std::vector<std::pair<const char*, const char*>>> kLimits = {
      {"rail", {{"lower_limit", "min"}, {"upper_limit", "max"}, {"nominal", "nominal"}}},
      {"temperature", {{"lower_threshold", "low"}, {"upper_threshold", "high"}}},
      {"fan", {{"setpoint_percent", "setpoint"}}},
  };
  const auto found = kLimits.find(Text(reading["group"]));
  if (found == kLimits.end()) return "";
  std::string shown;
  for (const auto& [key, label] : found->second) {
    if (!reading.contains(key)) continue;
    const tJson& limit = reading[key];
    // A limit the device does not offer at all is left out, as the table does.
    if (!limit["value"].is_number() && IsNotOffered(limit.value("code", 0))) continue;
    std::string one;
    // The limit is offered but has no value, so it is shown as n/a rather than dropped.
    if (!limit["value"].is_number()) {
      one = std::string(label) + " = n/a";
    } else if (std::string(key) == "setpoint_percent") {
      // The setpoint is a percentage whatever unit the reading has, so the reading's unit is not
      // used here.
      one = std::string(label) + " " + FixedText(limit["value"].get<double>(), 0, false) + " %";
    } else {
      one = std::string(label) + " = " + FormatValue(Text(reading["unit"]), limit["value"].get<double>());
    }
    shown += (shown.empty() ? "" : ", ") + one;
  }
  return shown;
}

// The result becomes the class s0, s1 or s2. A word not listed counts as 2, so a new harmless
// status must be added here.
int ReadingSeverityOf(const std::string& status) {
  if (status == "ok") return 0;
  if (status == "unreadable" || status == "limit unreadable") return 1;
  return 2;
}

// Decides which readings are judged on the page: other groups keep severity 0 in ReadingRow and
// are not listed by Problems.
bool IsHealth(const std::string& group) { return group == "temperature" || group == "rail" || group == "fan"; }

struct tState {
  std::string word;
  int severity;
};

// A state other than not_monitored or up is shown as down, and then `code` must be a number, since
// get<int> throws on null or text.
tState PartState(const tJson& part) {
  const std::string state = Text(part["state"]);
  if (state == "not_monitored") return {"not monitored", 0};
  if (state == "up") return {"up", 0};
  return {"down: " + Text(part["text"]) + " (" + std::to_string(part["code"].get<int>()) + ")", 2};
}

// The last hour as a line, with a dot on each sample out of its limits.
std::string Chart(const tJson& history, double now) {
  // Null values are left out, so the line runs straight across a gap and the title counts only
  // samples with a value.
  std::vector<std::array<double, 3>> samples;
  for (const tJson& sample : history) {
    if (sample[1].is_number()) samples.push_back({sample[0].get<double>(), sample[1].get<double>(), sample[2].get<double>()});
  }
  std::string svg = "<svg class=\"chart\" viewBox=\"0 0 120 28\" role=\"img\"><title>last hour: " +
                    std::to_string(samples.size()) + " samples</title>";
  if (!samples.empty()) {
    double low = samples[0][1], high = samples[0][1];
    for (const auto& s : samples) low = std::min(low, s[1]), high = std::max(high, s[1]);
    // A flat line would divide by zero in y. Widening 40..40 to 39..41 puts it at 26 - 1/2 * 24 =
    // 14, mid-chart.
    if (high - low < 1e-9) low -= 1, high += 1;
    // The right edge is now: a sample 900 seconds old lands at 120 - 900 / 3600 * 120 = 90.
    // Samples outside the hour are held at the edges.
    const auto x = [&](double t) { return std::clamp(120 - (now - t) / 3600 * 120, 0.0, 120.0); };
    // SVG's y grows downwards, so the highest value gets 2 and the lowest 26, which leaves room
    // for dots of radius 1.8.
    const auto y = [&](double v) { return 26 - (v - low) / (high - low) * 24; };
    std::string points, dots;
    for (const auto& s : samples) {
      points += (points.empty() ? "" : " ") + FixedText(x(s[0]), 1, false) + "," + FixedText(y(s[1]), 1, false);
      if (s[2] >= 2) dots += "<circle cx=\"" + FixedText(x(s[0]), 1, false) + "\" cy=\"" + FixedText(y(s[1]), 1, false) + "\" r=\"1.8\"></circle>";
    }
    svg += "<polyline points=\"" + points + "\"></polyline>" + dots;
  }
  return svg + "</svg>";
}

std::string ReadingRow(const tJson& reading, double now) {
  const std::string group = Text(reading["group"]);
  const std::string status = Text(reading["status"]);
  const bool health = IsHealth(group);
  const std::string word = health || status != "ok" ? status : "";
  const int severity = health ? ReadingSeverityOf(status) : 0;
  const std::string value =
      reading["value"].is_number() ? FormatValue(Text(reading["unit"]), reading["value"].get<double>()) : "n/a";
  // A name that could not be read has a stand-in, as in the table.
  const std::string name = reading["name"].is_string()
                               ? reading["name"].get<std::string>()
                               : group + " " + std::to_string(reading.value("index", 0) + 1);
  std::string row = "<tr data-reading=\"" + Escaped(name) + "\">";
  row += "<td class=\"name\">" + Escaped(name) + "</td>";
  row += "<td class=\"value\">" + Escaped(value) + "</td>";
  row += "<td class=\"limits\">" + Escaped(LimitsText(reading)) + "</td>";
  row += "<td><span class=\"" + (word.empty() ? std::string() : "status s" + std::to_string(severity)) + "\">" +
         Escaped(word) + "</span></td>";
  row += "<td>" + Chart(reading.value("history", tJson::array()), now) + "</td></tr>";
  return row;
}

// A load whose name is null also counts as a processor, because Text gives an empty name for it.
// The load named total keeps its own row.
bool IsProcessorLoad(const tJson& reading) {
  return Text(reading["group"]) == "load" && Text(reading["name"]) != "total";
}

// Every processor's load makes one row, as in halvekmon's table: the average
// and the highest (the script's loadSummaryRow).
std::string LoadSummaryRow(const std::vector<const tJson*>& loads) {
  const tJson* highest = nullptr;
  double sum = 0;
  size_t read = 0;
  for (const tJson* load : loads) {
    // Loads without a value stay out of sum, read and highest, so they do not pull the average
    // down.
    if (!(*load)["value"].is_number()) continue;
    ++read;
    sum += (*load)["value"].get<double>();
    if (highest == nullptr || (*load)["value"].get<double>() > (*highest)["value"].get<double>()) highest = load;
  }
  const std::string count = std::to_string(loads.size());
  std::string row = "<tr data-reading=\"processor load\"><td class=\"name\">processor load</td>";
  // Without this case the average would divide by zero and `highest` would be null.
  if (read == 0) {
    row += "<td class=\"value\">n/a</td><td class=\"limits\">" + count + " processors unreadable</td>";
  } else {
    row += "<td class=\"value\">" + FormatValue("percent", sum / static_cast<double>(read)) +
           "</td><td class=\"limits\">average of " + count + " processors, highest " +
           FormatValue("percent", (*highest)["value"].get<double>()) + " on " + Escaped(Text((*highest)["name"])) +
           "</td>";
  }
  return row + "<td></td><td></td></tr>";
}

// The readings out of their limits and the parts that are down (the
// script's problems).
std::string Problems(const tJson& status) {
  std::string found;
  const auto add = [&](const std::string& text) { found += (found.empty() ? "" : ", ") + text; };
  for (const tJson& part : status.value("parts", tJson::array())) {
    if (Text(part["state"]) == "down") add(Text(part["resource"]) + " down");
    for (const tJson& reading : part.value("readings", tJson::array())) {
      const std::string verdict = Text(reading["status"]);
      // Severity 1, a reading or limit that could not be read, is not listed here; it shows in the
      // reading's own row.
      if (IsHealth(Text(reading["group"])) && ReadingSeverityOf(verdict) == 2) {
        add(Text(part["resource"]) + " " + Text(reading["name"]) + " " + verdict);
      }
    }
  }
  return found;
}

std::string PartSection(const tJson& part, double now) {
  const tState state = PartState(part);
  std::string out = "<section class=\"part\" data-resource=\"" + Escaped(Text(part["resource"])) + "\">";
  out += "<h2>" + Escaped(Text(part["resource"])) + " <span class=\"status part-state s" +
         std::to_string(state.severity) + "\">" + Escaped(state.word) + "</span></h2>";
  std::string facts = Text(part["kind"]);
  const std::string model = part["attributes"].contains("model") ? Text(part["attributes"]["model"]["value"]) : "";
  if (!model.empty()) facts += (facts.empty() ? "" : " \u00b7 ") + model;
  if (!facts.empty()) out += "<p class=\"facts\">" + Escaped(facts) + "</p>";
  if (!part["readings"].empty()) {
    out += "<table><thead><tr><th>Reading</th><th>Value</th><th>Limits</th><th>Status</th><th>Last hour</th></tr>"
           "</thead><tbody>";
    // Collected before any row is written: the summary stands where the first processor's load is,
    // yet needs the figures of the later ones.
    std::vector<const tJson*> loads;
    for (const tJson& reading : part["readings"]) {
      if (IsProcessorLoad(reading)) loads.push_back(&reading);
    }
    bool loadsShown = false;
    for (const tJson& reading : part["readings"]) {
      if (!IsProcessorLoad(reading)) {
        out += ReadingRow(reading, now);
      } else if (!loadsShown) {
        out += LoadSummaryRow(loads);
        loadsShown = true;
      }
    }
    out += "</tbody></table>";
  }
  return out + "</section>";
}

const char* OverallWord(int exitStatus) {
  static const char* const kWords[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};
  return exitStatus >= 0 && exitStatus <= 3 ? kWords[exitStatus] : "UNKNOWN";
}

}  // namespace

nlohmann::ordered_json StatusDocument(const tSnapshot& snapshot, const tReadingHistory& history) {
  tJson status = JsonDocument(snapshot, ExitStatus(snapshot));
  status["history"] = {{"step_seconds", tReadingHistory::kStep.count()}, {"span_seconds", tReadingHistory::kSpan.count()}};
  // Parts and readings are matched by position, so JsonDocument must list them in the snapshot's
  // order; each loop stops at the shorter list.
  for (size_t p = 0; p < snapshot.parts.size() && p < status["parts"].size(); ++p) {
    const tPart& part = snapshot.parts[p];
    tJson& readings = status["parts"][p]["readings"];
    const std::vector<std::string> names = UniqueReadingNames(part);
    for (size_t r = 0; r < readings.size() && r < names.size(); ++r) {
      readings[r]["history"] = HistoryOf(history.Of(part.resource, names[r]));
    }
  }
  return status;
}

std::string RenderStatusPage(const nlohmann::ordered_json& status) {
  const int exitStatus = status.value("exit_status", 3);
  const double now = status.value("unix_seconds", 0.0);
  const std::string overall = OverallWord(exitStatus);
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                     "<title>" + overall + " \u2013 halvekmon</title><style>";
  page += kStatusPageStyle;
  page += "</style></head><body><div id=\"stale\" role=\"alert\"></div><header><h1>halvekmon</h1>"
          "<span id=\"overall\" class=\"overall status s" + std::to_string(exitStatus) + "\">" + overall + "</span>"
          "<span id=\"updated\">updated " + Escaped(status.value("time", std::string())) + "</span>"
          "<span id=\"problems\">" + Escaped(Problems(status)) + "</span>"
          "<a href=\"/metrics\">metrics</a> <a href=\"/status.json\">status.json</a></header><main id=\"parts\">";
  if (status.contains("parts")) {
    for (const tJson& part : status["parts"]) page += PartSection(part, now);
  }
  page += "</main><script>";
  // Inserted unescaped, since escaping would break the script; its text must therefore not contain
  // a closing script tag.
  page += kStatusPageScript;
  return page + "</script></body></html>\n";
}

tStatusTexts::tTexts tStatusTexts::For(const std::shared_ptr<const tSnapshot>& snapshot,
                                       const tReadingHistory& history) {
  // Held while the texts are written, so simultaneous callers wait for one rendering instead of
  // each making their own.
  std::lock_guard<std::mutex> lock(mutex_);
  // Compares pointers, not contents; writtenFor_ keeps the old snapshot alive, so a new one cannot
  // appear at the same address. A later change to the history alone is not noticed, so the history
  // must be up to date before the first call for a snapshot.
  if (snapshot != writtenFor_) {
    const tJson status = StatusDocument(*snapshot, history);
    texts_.page = std::make_shared<const std::string>(RenderStatusPage(status));
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default would throw; -1
    // writes everything on one line.
    texts_.document =
        std::make_shared<const std::string>(status.dump(-1, ' ', false, tJson::error_handler_t::replace) + "\n");
    writtenFor_ = snapshot;
  }
  // Callers get their own shared pointers, so a text still being sent outlives its replacement
  // here.
  return texts_;
}

}  // namespace halvekmon
