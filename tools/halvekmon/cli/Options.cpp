/*
 * Turns the command line into a filled tOptions, or into an exit status when the program has
 * nothing more to do. CLI11 stores simple values straight into tOptions, while values that need
 * their own messages are gathered as text in tWords. After the parse, CheckWords converts those
 * words, then MonitoringOptionsProblem and PluginProblem judge the combinations; the order
 * matters, because the later checks read converted values. The first problem goes to UsageError,
 * which picks the stream and exit status by whether --check stands on the command line.
 */
#include "tools/halvekmon/cli/Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "qxhalvek.h"
#include "tools/halvekmon/reading/Assessment.h"
#include "tools/halvekmon/cli/PluginText.h"
#include "tools/halvekmon/reading/AttributeReads.h"

namespace halvekmon {
namespace {

constexpr char kDescription[] =
    "halvekmon shows the health of a PXI or PXI Express system through the qxhalvek library: the controller\n"
    "(LOCALHOST), every configured chassis and chassis monitor module, with their voltage rails, temperatures,\n"
    "fans, processors and memory, each reading with its limits and a status.";

// Put together at run time because the fan modes come from FanModes(), so the help follows that
// table.
std::string Footer() {
  std::string text =
      "Exit status: 0 every reading ok, 1 a warning (a part, reading or limit could not be read), 2 a reading out\n"
      "of its limits or a fan stopped or failed, 3 nothing could be read or written, 64 bad command line,\n"
      "69 the exporter cannot listen on its address, 130 interrupted. With --check always 0 to 3, as for\n"
      "monitoring plugins. A closed pipe ends halvekmon quietly (SIGPIPE on Linux).\n"
      "Fan settings (--set ... setting VALUE), for a chassis with a Stellaris management controller:\n";
  for (const tFanMode& mode : FanModes()) {
    // A longer line would be cut by snprintf and lose its newline, which comes last; keep the
    // words and meanings of the modes well within 160 characters.
    char line[160];
    std::snprintf(line, sizeof line, "  %-8s (%u)  %s\n", mode.word, mode.value, mode.meaning);
    text += line;
  }
  text +=
      "  FAN is the fan's number as the table shows it (1 for \"Fan 1\") or its name; percent is 0 to 100.\n"
      "Open options (--options N, bits combined):\n"
      "  0x40  skip a Stellaris chassis's monitoring-option test\n"
      "  0x80  allow a Stellaris chassis reached over the network (what --network sets)\n"
      "Environment:\n"
      "  QXHALVEK_REGISTRY  Linux: the registry file the library reads (default /etc/qxhalvek/registry.reg)\n"
      "  QXSIM_SYSTEM       the system model file of the simulated vendor libraries\n"
      "Examples (the names of the demo system, scripts/demo):\n"
      "  halvekmon                          the controller and every configured part\n"
      "  halvekmon PXIChassis1 --format json\n"
      "                                     one chassis, as JSON\n"
      "  halvekmon 192.168.10.42            a chassis reached over the network\n"
      "  halvekmon --watch 2                refresh every 2 seconds until interrupted\n"
      "  halvekmon --set PXIChassis2 fan 1 percent 60\n"
      "                                     Fan 1's speed setpoint to 60 %, read back\n"
      "  halvekmon --listen :10121          Prometheus exporter at http://HOST:10121/metrics\n"
      "  halvekmon --format prometheus --watch 30 --output /var/lib/prometheus/node-exporter/halvek.prom\n"
      "                                     a file for node_exporter's textfile collector\n"
      "  halvekmon --check --sensor Exhaust --warning 40 --critical 45\n"
      "                                     a monitoring plugin's status line and exit status\n";
  return text;
}

// Base 0 takes decimal, hexadecimal and octal: "0x40" gives 64 and "010" gives 8. `value` is left
// alone on failure.
bool ParseUnsigned(const std::string& text, uint32_t& value) {
  // strtoull would skip a leading space and accept a sign, turning "-1" into a huge number, so
  // these are refused first.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
  // The end test refuses trailing text such as "12abc". A number too large even for strtoull comes
  // back as the largest unsigned long long and fails the 32-bit limit too.
  if (end != text.c_str() + text.size() || parsed > 0xFFFFFFFFull) return false;
  value = static_cast<uint32_t>(parsed);
  return true;
}

// %g drops trailing zeros, so limits read "0.1" and "86400" in messages, where std::to_string
// would write "0.100000".
std::string Plain(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// SECONDS of --watch and --timeout: an ordinary number within the range.
std::string ParseSeconds(const char* option, const std::string& text, double lowest, double highest,
                         double& seconds) {
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  // strtod also reads "inf" and "nan". A NaN would slip through both range comparisons, hence the
  // isfinite test. `seconds` is written on success alone, so a refused value leaves the default in
  // place.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(parsed) || parsed < lowest ||
      parsed > highest) {
    return std::string(option) + ": seconds must be a number from " + Plain(lowest) + " to " + Plain(highest) +
           ", got '" + text + "'";
  }
  seconds = parsed;
  return "";
}

// The comparison is exact, so "JSON" is refused. `format` changes when a name matches and not
// otherwise.
std::string ParseFormat(const std::string& text, eFormat& format) {
  const struct {
    const char* name;
    eFormat format;
  } formats[] = {{"table", eFormat::kTable}, {"json", eFormat::kJson}, {"prometheus", eFormat::kPrometheus}};
  for (const auto& known : formats) {
    if (text == known.name) {
      format = known.format;
      return "";
    }
  }
  return "unknown format '" + text + "' (table, json, prometheus)";
}

// Values as typed; an empty string means the option was not given. PluginProblem depends on that
// to tell "--format table" from the default. `settings` holds one inner list of five words for
// each --set.
struct tWords {
  std::string format;
  std::string watch;
  std::string timeout;
  std::string openOptions;
  std::vector<std::vector<std::string>> settings;
};

// The values that CLI11 collects as words, checked here so that every
// message says what is wrong in plain words.
std::string CheckWords(const tWords& words, tOptions& options) {
  // Each step runs only while `problem` is empty, so the user sees the first mistake and later
  // ones cannot overwrite it.
  std::string problem;
  if (!words.format.empty()) problem = ParseFormat(words.format, options.format);
  if (problem.empty() && !words.watch.empty()) {
    problem = ParseSeconds("--watch", words.watch, 0.1, 86400, options.watchSeconds);
  }
  if (problem.empty() && !words.timeout.empty()) {
    problem = ParseSeconds("--timeout", words.timeout, 0.1, 3600, options.timeoutSeconds);
  }
  if (problem.empty() && !words.openOptions.empty() && !ParseUnsigned(words.openOptions, options.openOptions)) {
    problem = "--options: N must be a whole number such as 0x40 or 0xC0, got '" + words.openOptions + "'";
  }
  // A setting that failed to parse is still appended, but the loop then stops and the returned
  // problem makes ParseOptions give up, so the list is not used.
  for (const std::vector<std::string>& setting : words.settings) {
    if (!problem.empty()) break;
    tFanSetting fan;
    problem = ParseFanSetting(setting, fan);
    options.fanSettings.push_back(fan);
  }
  // Every setting already carries its own RESOURCE as its first word, which leaves no role for
  // separate resource names.
  if (problem.empty() && !options.fanSettings.empty() && (options.watchSeconds > 0 || !options.resources.empty())) {
    problem = "--set goes alone: without resource names and without --watch";
  }
  return problem;
}

// What --check does not do, and what only --check does.
std::string PluginProblem(const tWords& words, const tOptions& options) {
  // Looks at the typed word and not at options.format, which is kTable both by default and by
  // request.
  if (options.check && !words.format.empty()) {
    return "--check does not go with --format: it writes the plugin's status line";
  }
  if (options.check && options.perCpu) return "--check does not go with --per-cpu: it has no table";
  if (!options.check && options.verbosity > 0) return "-v goes with --check";
  // An empty pattern could match nothing but an empty name, so it is refused here with a clear
  // message.
  const auto empty = [](const std::string& pattern) { return pattern.empty(); };
  if (std::any_of(options.sensorPatterns.begin(), options.sensorPatterns.end(), empty)) {
    return "--sensor: the pattern is empty";
  }
  return "";
}

// A monitoring plugin says everything, a usage error too, in one line on
// standard output and with exit status 3 (UNKNOWN), so that Nagios and
// Icinga show what is wrong; a command says it on standard error with 64.
int UsageError(const std::string& message, bool plugin) {
  if (plugin) {
    std::cout << "HALVEK UNKNOWN - " << PluginText(message) << std::endl;
    return kExitNothingRead;
  }
  std::cerr << "halvekmon: " << message << "\nRun with --help for more information.\n";
  return kExitUsage;
}

// Scans the raw arguments because options.check cannot be relied on when the parse throws halfway.
// Needs argc of at least 1, as argv[0] is skipped.
bool AsksForCheck(int argc, char** argv) {
  return std::any_of(argv + 1, argv + argc, [](const char* argument) { return std::strcmp(argument, "--check") == 0; });
}

}  // namespace

// std::nullopt means carry on with `options`; any other result is the exit status, and `options`
// may then be only partly filled.
std::optional<int> ParseOptions(int argc, char** argv, tOptions& options) {
  CLI::App app(kDescription, "halvekmon");
  app.footer(Footer());
  // A function and not a ready string, so the library is asked for its version only when --version
  // is given.
  app.set_version_flag("-V,--version", [] { return "halvekmon, qxhalvek library " + LibraryVersion(); });
  // Bound by reference below, so it has to stay alive through app.parse and the checks after it.
  tWords words;
  app.add_option("resource", options.resources,
                 "Resource names to show (default: LOCALHOST and every configured part); a network address that is "
                 "no configured name opens a chassis over the network");
  // Each --network takes one address. Without allow_extra_args(false) a resource name after the
  // address would be taken as a second address; take_all keeps the addresses of repeated options.
  app.add_option("--network", options.networkAddresses, "Show a chassis reached over the network at ADDRESS (open option 0x80)")
      ->option_text("ADDRESS")
      ->allow_extra_args(false)
      ->take_all();
  app.add_option("--options", words.openOptions, "Open options passed to the library, e.g. 0x40 (see below)")
      ->option_text("N");
  app.add_option("--format", words.format, "Output format: table (default), json or prometheus")->option_text("FORMAT");
  app.add_option("--watch", words.watch, "Refresh every SECONDS until interrupted")->option_text("SECONDS");
  app.add_option("-t,--timeout", words.timeout, "Longest wait for a part's answer (default 20)")->option_text("SECONDS");
  app.add_flag("--per-cpu", options.perCpu, "Show each processor's load in the table, not one summary line");
  // type_size(5) collects one setting as five words, for example "PXIChassis2 fan 1 percent 60".
  // Refusing extra arguments ends the setting there, and a further one needs its own --set.
  app.add_option("--set", words.settings,
                 "Write a Stellaris chassis's fan speed setpoint (percent 0 to 100) or fan setting (see below), "
                 "read it back and show old -> new")
      ->option_text("RESOURCE fan FAN percent|setting VALUE")
      ->type_size(5)
      ->allow_extra_args(false);
  AddMonitoringOptions(app, options);
  // A flag bound to an int counts how often it occurs, so -vvv gives 3.
  app.add_flag("-v,--verbose", options.verbosity,
               "With --check: more detail; -v names every problem, -vv adds how the check was made, -vvv every "
               "reading");
  // Help and version of a plugin exit with 3, as monitoring plugins do, so
  // that a service defined with them never shows OK.
  const bool plugin = AsksForCheck(argc, argv);
  // Help and version are thrown as exceptions derived from CLI::ParseError. Their handlers must
  // stay ahead of the general one, or asking for help would be reported as a usage error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    // app.exit writes the help text and returns CLI11's own status, which a plugin replaces.
    const int status = app.exit(help);
    return plugin ? kExitNothingRead : status;
  } catch (const CLI::CallForVersion& version) {
    const int status = app.exit(version);
    return plugin ? kExitNothingRead : status;
  } catch (const CLI::ParseError& error) {
    return UsageError(error.what(), plugin);
  }
  // CheckWords comes first because it fills watchSeconds, fanSettings and the other converted
  // fields that the next checks read.
  if (const std::string problem = CheckWords(words, options); !problem.empty()) return UsageError(problem, plugin);
  if (const std::string problem = MonitoringOptionsProblem(options); !problem.empty()) {
    return UsageError(problem, plugin);
  }
  if (const std::string problem = PluginProblem(words, options); !problem.empty()) return UsageError(problem, plugin);
  // "--output -" is standard output, as for other programs.
  if (options.outputFile == "-") options.outputFile.clear();
  return std::nullopt;
}

}  // namespace halvekmon
