// halvekmon --check: one look as a monitoring plugin (Nagios, Icinga and the
// like): a status line naming the worst readings, performance data for every
// reading, and the exit status 0 OK, 1 WARNING, 2 CRITICAL or 3 UNKNOWN.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/halvekmon/reading/Assessment.h"
#include "tools/halvekmon/reading/AttributeReads.h"
#include "tools/halvekmon/cli/Commands.h"
#include "tools/halvekmon/reading/PartMonitor.h"
#include "tools/halvekmon/reading/PartRequests.h"
#include "tools/halvekmon/cli/PluginRange.h"
#include "tools/halvekmon/cli/PluginText.h"
#include "tools/halvekmon/reading/ResourceNames.h"
#include "tools/halvekmon/output/NumberText.h"
#include "tools/halvekmon/output/StatusText.h"
#include "tools/halvekmon/output/TextSafety.h"

namespace halvekmon {
namespace {

// The status line names at most this many of the worst problems.
constexpr size_t kProblemsNamed = 3;

// Indexed by the exit status in StatusLine, so the order must follow the values 0 to 3 of the exit
// constants.
constexpr const char* kStateNames[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};

// The user's limits. An absent range was not given; patterns with neither range are allowed and
// then merely require that something matches.
struct tThresholds {
  std::vector<std::string> patterns;
  std::optional<tPluginRange> warning;
  std::optional<tPluginRange> critical;
};

// The severity is an exit status, kExitWarning or kExitCritical, so that it can be compared with
// the state of the whole check.
struct tProblem {
  int severity;
  std::string text;
};

// Gathers the results of one look. CheckPart and CheckReading append to it, and StatusLine and
// Details turn it into text. `selected` must have one entry for each pattern before the first part
// is checked, because Select indexes it without growing it.
struct tCheck {
  std::vector<tProblem> problems;
  std::vector<std::string> performance;
  // Counts readings of the health groups alone, so it can be smaller than the number of
  // performance entries.
  int readingsOk = 0;
  // Parts that opened, even if some of their groups could not be read.
  int partsRead = 0;
  std::vector<std::vector<std::string>> selected;  // by pattern: the readings it selects
  std::vector<std::string> partLines;              // how each part was read (-vv)
  std::vector<std::string> readingLines;           // every reading (-vvv)
};

// Shell-style matching of * and ?, without regard to letter case.
bool GlobMatches(const char* pattern, const char* text) {
  if (*pattern == '\0') return *text == '\0';
  // A star either matches nothing more or swallows one character and stays. For "*haust" and
  // "Exhaust" it swallows "E" and "x", after which "haust" matches letter by letter.
  if (*pattern == '*') return GlobMatches(pattern + 1, text) || (*text != '\0' && GlobMatches(pattern, text + 1));
  // Has to come after the star, which may match an empty rest: "Fan*" matches "Fan".
  if (*text == '\0') return false;
  // The casts are needed because std::tolower is undefined for negative char values, which bytes
  // beyond ASCII can be.
  const bool same = *pattern == '?' || std::tolower(static_cast<unsigned char>(*pattern)) ==
                                           std::tolower(static_cast<unsigned char>(*text));
  return same && GlobMatches(pattern + 1, text + 1);
}

// Whether any pattern selects the reading; each pattern that does counts it.
bool Select(const tThresholds& thresholds, const std::string& resource, const std::string& name, tCheck& check) {
  const std::string full = resource + " " + name;
  bool any = false;
  // Goes on after a match so that each matching pattern records the reading. Stopping at the first
  // would make Unmatched report an overlapping later pattern as matching nothing.
  for (size_t i = 0; i < thresholds.patterns.size(); ++i) {
    const std::string& pattern = thresholds.patterns[i];
    // One condition for both forms of the name, so a pattern such as "*" that matches both records
    // the reading once.
    if (GlobMatches(pattern.c_str(), name.c_str()) || GlobMatches(pattern.c_str(), full.c_str())) {
      check.selected[i].push_back(full);
      any = true;
    }
  }
  return any;
}

// Plain decimals, as many as read back as the same number: "5.284", "11.4",
// "2400".
std::string Number(double value) { return PlainText(value); }

// How the status line shows a value of the group.
std::string Shown(eGroup group, double value) {
  // Rails carry two decimals, temperatures and loads one, fans and memory none. These rounded
  // texts are for people; performance data uses Number and keeps the full value.
  switch (group) {
    case eGroup::kRail:
      return FixedText(value, 2, true) + " V";
    case eGroup::kTemperature:
      return FixedText(value, 1) + " C";
    case eGroup::kFan:
      return FixedText(value, 0) + " rpm";
    case eGroup::kLoad:
      return FixedText(value, 1) + " %";
    case eGroup::kMemory:
      break;
  }
  return FixedText(value, 0) + " B";
}

// Units of performance data: the plugin guidelines' own where there is one.
const char* PerformanceUnit(eGroup group) {
  switch (group) {
    case eGroup::kRail:
      return "V";
    case eGroup::kTemperature:
      return "C";
    case eGroup::kLoad:
      return "%";
    case eGroup::kMemory:
      return "B";
    case eGroup::kFan:
      break;
  }
  return "";
}

// The band the hardware allows, as a range: "4.75:5.25", "~:80" or "5:".
std::string HardwareRange(const tReading& reading) {
  // Fans, loads and memory get no band here, so their critical field stays empty unless the user
  // gave a range.
  if (reading.group != eGroup::kRail && reading.group != eGroup::kTemperature) return "";
  const bool hasLower = reading.lower.Ok();
  const bool hasUpper = reading.upper.Ok();
  if (!hasLower && !hasUpper) return "";
  double lower = hasLower ? *reading.lower.value : 0;
  double upper = hasUpper ? *reading.upper.value : 0;
  // Limits may come in reverse order: a lower of -11.4 and an upper of -12.6 become "-12.6:-11.4".
  // The swap needs both limits, because a missing one is held as 0 and could be mistaken for a
  // real bound.
  if (hasLower && hasUpper && lower > upper) std::swap(lower, upper);
  // In range syntax "~" leaves the lower side open and an empty end leaves the upper side open.
  return (hasLower ? Number(lower) : "~") + ":" + (hasUpper ? Number(upper) : "");
}

// Begins with the separator after the critical field, so PerformanceEntry can append it directly.
// A load runs from 0 to 100, fans and memory have a minimum alone.
std::string MinMax(eGroup group) {
  switch (group) {
    case eGroup::kLoad:
      return ";0;100";
    case eGroup::kFan:
    case eGroup::kMemory:
      return ";0;";
    default:
      return ";;";
  }
}

// 'label'=value[unit];warn;crit;min;max
std::string PerformanceEntry(const std::string& label, const tReading& reading, const tThresholds* selected) {
  std::string warn = selected != nullptr && selected->warning ? selected->warning->Text() : "";
  // The user's critical range takes the place of the hardware band. A selected reading without
  // --critical still shows the hardware band.
  std::string crit = selected != nullptr && selected->critical ? selected->critical->Text() : HardwareRange(reading);
  return PluginLabel(label) + "=" + Number(*reading.value.value) + PerformanceUnit(reading.group) + ";" + warn + ";" + crit +
         MinMax(reading.group);
}

// The hardware's own verdict on the reading, in words: "+5.28 V above +5.25 V".
std::string VerdictWords(const tReading& reading) {
  switch (Judge(reading)) {
    case eVerdict::kHigh:
    case eVerdict::kLow: {
      const bool high = Judge(reading) == eVerdict::kHigh;
      double lower = reading.lower.Ok() ? *reading.lower.value : 0;
      double upper = reading.upper.Ok() ? *reading.upper.value : 0;
      // Same reordering as in HardwareRange, so that "above" names the larger limit and "below"
      // the smaller.
      if (reading.lower.Ok() && reading.upper.Ok() && lower > upper) std::swap(lower, upper);
      return Shown(reading.group, *reading.value.value) + (high ? " above " : " below ") +
             Shown(reading.group, high ? upper : lower);
    }
    case eVerdict::kFanStopped:
      return "stopped";
    case eVerdict::kFanFailed:
      return "failed";
    case eVerdict::kUnreadable:
      return "unreadable: " + DescribeStatus(reading.value.code);
    case eVerdict::kLimitUnreadable:
      // When both limits are unreadable, the lower one's status is named.
      return "limit unreadable: " +
             DescribeStatus(LimitUnreadable(reading.lower) ? reading.lower.code : reading.upper.code);
    case eVerdict::kOk:
      break;
  }
  // CheckReading calls this for severities above OK alone, so an ok verdict arriving here belongs
  // to a reading whose status code is worth a warning.
  return "warning: " + DescribeStatus(reading.value.code);
}

// "10.1.2.3 Intake: 31.0 C, limits 5:70, ok", for -vvv.
std::string ReadingDetail(const std::string& label, const tReading& reading) {
  if (!reading.value.Ok()) return label + ": unreadable: " + DescribeStatus(reading.value.code);
  const std::string range = HardwareRange(reading);
  return label + ": " + Shown(reading.group, *reading.value.value) + (range.empty() ? "" : ", limits " + range) +
         ", " + VerdictText(Judge(reading));
}

// Joins the hardware's verdict with the user's ranges. `selected` is null when no pattern chose
// the reading, which leaves the hardware's verdict alone to decide.
void CheckReading(const std::string& label, const tReading& reading, const tThresholds* selected, tCheck& check) {
  check.readingLines.push_back(ReadingDetail(label, reading));
  int severity = ReadingSeverity(reading);
  std::string words = severity > kExitOk ? VerdictWords(reading) : "";
  if (reading.value.Ok() && selected != nullptr) {
    const double value = *reading.value.value;
    // The critical range is asked first, so a value that breaks both counts as critical. At 42 C
    // with --warning 40 and --critical 45, critical stays quiet and the warning range alerts.
    const tPluginRange* range = selected->critical && selected->critical->Alerts(value)  ? &*selected->critical
                                : selected->warning && selected->warning->Alerts(value) ? &*selected->warning
                                                                                        : nullptr;
    const int rangeSeverity = range == nullptr ? kExitOk : range == &*selected->critical ? kExitCritical : kExitWarning;
    // The user's range can raise the severity but not lower it. On a tie the hardware's words
    // stay, so a rail beyond its limits is still described by those limits.
    if (rangeSeverity > severity) {
      severity = rangeSeverity;
      // "@30:32" alerts inside the band, every other range outside it.
      const std::string& text = range->Text();
      words = Shown(reading.group, value) + (text[0] == '@' ? " inside " + text.substr(1) : " outside " + text);
    }
  }
  // Written for problem readings as well, so that graphs have no gap when something is wrong. An
  // unreadable reading has no number to give.
  if (reading.value.Ok()) check.performance.push_back(PerformanceEntry(label, reading, selected));
  // Readings outside the health groups leave without being counted, so the "readings ok" total
  // covers health readings alone.
  if (severity == kExitOk) {
    if (IsHealthGroup(reading.group)) ++check.readingsOk;
    return;
  }
  check.problems.push_back({severity, SafeText(label) + " " + words});
}

// "10.1.2.3: open options 0x80, 9 readings read", for -vv.
std::string PartDetail(const tPart& part) {
  char openOptions[16];
  std::snprintf(openOptions, sizeof openOptions, "0x%X", static_cast<unsigned>(part.openOptions));
  const std::string line = part.resource + ": open options " + openOptions + ", ";
  // Tests the answer before the opening, in the same order as CheckPart, so that both tell the
  // same story about a part.
  if (!part.answered) return line + "no answer in time";
  if (!part.opened) return line + "cannot open: " + DescribeOpenFailure(part);
  return line + std::to_string(part.readings.size()) + " readings read";
}

// Turns one part into problems, performance entries and detail lines. A part that did not answer
// or open ends early and does not count as read.
void CheckPart(const tPart& part, const tThresholds& thresholds, tCheck& check) {
  const std::string resource = SafeText(part.resource);
  // Recorded before the early returns, so -vv also lists the parts that failed.
  check.partLines.push_back(PartDetail(part));
  if (!part.answered) return check.problems.push_back({kExitWarning, resource + " no answer in time"});
  if (!part.opened) {
    // An unclaimed part that the user did not name is passed over without a problem; naming it
    // makes the same failure a warning.
    if (part.named || !IsUnclaimed(part.openCode)) {
      check.problems.push_back({kExitWarning, resource + " cannot open: " + DescribeOpenFailure(part)});
    }
    return;
  }
  ++check.partsRead;
  for (const tGroupFailure& failure : part.groupFailures) {
    // A failed group outside the health groups raises no warning, while the cuts below are
    // reported whatever their group.
    if (!IsHealthGroup(failure.group)) continue;
    check.problems.push_back(
        {kExitWarning, resource + " " + GroupKey(failure.group) + "s unreadable: " + DescribeStatus(failure.code)});
  }
  for (const tGroupCut& cut : part.groupCuts) {
    check.problems.push_back({kExitWarning, resource + " " + GroupKey(cut.group) + "s: " + CutText(cut)});
  }
  // Runs parallel to part.readings: names[i] belongs to readings[i], and the loop relies on equal
  // length.
  const std::vector<std::string> names = UniqueReadingNames(part);
  for (size_t i = 0; i < part.readings.size(); ++i) {
    const bool chosen = !thresholds.patterns.empty() && Select(thresholds, part.resource, names[i], check);
    // The pointer is how CheckReading learns whether the user's ranges apply to this reading.
    CheckReading(part.resource + " " + names[i], part.readings[i], chosen ? &thresholds : nullptr, check);
  }
}

// The problems of the worst severity, at most kProblemsNamed of them unless
// `every` (-v) asks for all.
std::string Summary(const tCheck& check, int state, bool every) {
  // With nothing to report, the text becomes a count such as "12 readings ok on 1 part".
  if (check.problems.empty() || state == kExitOk) {
    return std::to_string(check.readingsOk) + " readings ok on " + std::to_string(check.partsRead) +
           (check.partsRead == 1 ? " part" : " parts");
  }
  std::vector<tProblem> problems = check.problems;
  // A stable sort keeps parts and readings in their order within one severity, so the line does
  // not shuffle between runs.
  std::stable_sort(problems.begin(), problems.end(),
                   [](const tProblem& a, const tProblem& b) { return a.severity > b.severity; });
  std::string text;
  size_t named = 0;
  // Without -v the list ends at three or where the severity drops. One critical and four warnings
  // give the critical and "and 4 more"; five warnings give three of them and "and 2 more".
  while (named < problems.size() &&
         (every || (named < kProblemsNamed && problems[named].severity == problems[0].severity))) {
    text += (named == 0 ? "" : ", ") + problems[named].text;
    ++named;
  }
  if (named < problems.size()) text += ", and " + std::to_string(problems.size() - named) + " more";
  return text;
}

int WorstProblem(const tCheck& check) {
  int worst = kExitOk;
  for (const tProblem& problem : check.problems) worst = std::max(worst, problem.severity);
  return worst;
}

// "--sensor 'Exhuast' matches no reading": a threshold that checks nothing,
// most likely a mistyped service definition.
std::string Unmatched(const tCheck& check, const tThresholds& thresholds) {
  // A selected reading that turned out unreadable still counts as a match, because Select runs
  // before the value is looked at.
  std::string text;
  for (size_t i = 0; i < thresholds.patterns.size(); ++i) {
    if (!check.selected[i].empty()) continue;
    text += (text.empty() ? "" : ", ") + ("--sensor '" + thresholds.patterns[i] + "' matches no reading");
  }
  return text;
}

std::string StatusLine(const tCheck& check, const tThresholds& thresholds, int state, bool every) {
  std::string text = Unmatched(check, thresholds);
  if (!text.empty()) {
    // Real problems follow the mismatch message, so a critical reading is still named although the
    // state is UNKNOWN.
    if (!check.problems.empty()) text += "; " + Summary(check, WorstProblem(check), every);
  } else if (state == kExitNothingRead) {
    // kExitWarning serves here merely as a state other than OK, which makes Summary name the
    // problems instead of counting readings.
    text = "nothing could be read" + (check.problems.empty() ? "" : ": " + Summary(check, kExitWarning, every));
  } else {
    text = Summary(check, state, every);
  }
  // PluginText is applied to the message alone, before the " |" that starts the performance data
  // is added.
  std::string line = std::string("HALVEK ") + kStateNames[state] + " - " + PluginText(text);
  if (!check.performance.empty()) {
    line += " |";
    for (const std::string& entry : check.performance) line += " " + entry;
  }
  return line + "\n";
}

// The lines after the status line: with -vv how the check was made, with
// -vvv every reading as well.
std::string Details(const tCheck& check, const tThresholds& thresholds, const tSnapshot& snapshot,
                    const tOptions& options) {
  // A single -v adds no lines here; it lengthens the status line through Summary.
  if (options.verbosity < 2) return "";
  std::vector<std::string> lines = {"halvekmon, qxhalvek library " + snapshot.libraryVersion};
  if (snapshot.listing.attempted) {
    lines.push_back(snapshot.listing.code == 0 ? "configured parts listed"
                                               : "configured parts not all listed: " + snapshot.listing.reason);
  }
  lines.insert(lines.end(), check.partLines.begin(), check.partLines.end());
  for (size_t i = 0; i < thresholds.patterns.size(); ++i) {
    std::string line = "--sensor '" + thresholds.patterns[i] + "' selects ";
    for (size_t k = 0; k < check.selected[i].size(); ++k) line += (k == 0 ? "" : ", ") + check.selected[i][k];
    lines.push_back(check.selected[i].empty() ? line + "no reading" : line);
  }
  if (thresholds.warning) lines.push_back("--warning " + thresholds.warning->Text());
  if (thresholds.critical) lines.push_back("--critical " + thresholds.critical->Text());
  if (options.verbosity >= 3) lines.insert(lines.end(), check.readingLines.begin(), check.readingLines.end());
  std::string text;
  // Each line is passed through PluginText on its own and the newline added afterwards, which
  // keeps the line structure in this function's hands.
  for (const std::string& line : lines) text += PluginText(line) + "\n";
  return text;
}

// MonitoringOptionsProblem has already refused texts that do not parse. Without that check a bad
// range would leave its threshold unset and the check would go on without it.
tThresholds ThresholdsOf(const tOptions& options) {
  tThresholds thresholds;
  thresholds.patterns = options.sensorPatterns;
  if (!options.warningRange.empty()) thresholds.warning = tPluginRange::Parse(options.warningRange);
  if (!options.criticalRange.empty()) thresholds.critical = tPluginRange::Parse(options.criticalRange);
  return thresholds;
}

}  // namespace

// Takes one look, judges it and writes the result. The returned state is both the process's exit
// status and the word in the status line, so the two agree.
int RunCheck(const tOptions& options) {
  tSnapshot snapshot;
  snapshot.libraryVersion = LibraryVersion();
  // Filled while the requests are made and needed again to explain failed openings, so it must
  // outlive the refresh.
  tResourceCatalog catalog;
  const std::vector<tPartRequest> requests = PartRequests(options, snapshot.listing, catalog);
  tPartMonitor monitor(requests);
  const std::atomic<bool> neverInterrupted{false};
  // Seconds become whole milliseconds: 0.1 gives 100 and the default 20 gives 20000.
  snapshot.parts = monitor.Refresh(std::chrono::milliseconds(static_cast<int64_t>(options.timeoutSeconds * 1000)),
                                   neverInterrupted);
  // Has to run before CheckPart, which puts the description of an open failure into its messages.
  for (tPart& part : snapshot.parts) ExplainOpenFailure(part, catalog);

  tCheck check;
  const tThresholds thresholds = ThresholdsOf(options);
  // Must come before the first CheckPart, because Select writes to the entry of each pattern.
  check.selected.resize(thresholds.patterns.size());
  if (snapshot.listing.attempted && snapshot.listing.code != 0) {
    check.problems.push_back({kExitWarning, "configured parts not all listed: " + snapshot.listing.reason + ": " +
                                                DescribeStatus(snapshot.listing.code)});
  }
  for (const tPart& part : snapshot.parts) CheckPart(part, thresholds, check);
  // ExitStatus sees the snapshot and not the user's ranges, so the problems raise its result where
  // needed. A look in which nothing could be read stays UNKNOWN.
  int state = ExitStatus(snapshot);
  for (const tProblem& problem : check.problems) {
    if (state != kExitNothingRead) state = std::max(state, problem.severity);
  }
  // Overrides even CRITICAL: with a pattern that selects nothing, the check did not test what it
  // was asked to test.
  if (!Unmatched(check, thresholds).empty()) state = kExitNothingRead;
  // The flush is needed because std::_Exit below ends the process without flushing streams, and
  // the output would be lost.
  std::cout << StatusLine(check, thresholds, state, options.verbosity >= 1)
            << Details(check, thresholds, snapshot, options) << std::flush;
  // A part still inside the library cannot be waited for.
  if (!monitor.AllIdle()) std::_Exit(state);
  return state;
}

}  // namespace halvekmon
