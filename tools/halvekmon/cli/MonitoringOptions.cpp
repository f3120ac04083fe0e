// The options that plug the monitor into a monitoring system: the Prometheus
// exporter, the monitoring-plugin mode and the text file for a collector.
#include <CLI/CLI.hpp>

#include "tools/halvekmon/cli/ListenAddress.h"
#include "tools/halvekmon/cli/Options.h"
#include "tools/halvekmon/cli/PluginRange.h"
#include "tools/halvekmon/exporter/WebSettings.h"

namespace halvekmon {
namespace {

// Built from the port constant, so that the help text, the default and the example in the error
// message agree.
const std::string kDefaultListen = ":" + std::to_string(kDefaultExporterPort);

// Empty text means the option was not given and passes. The parsed range is thrown away, since
// this is a test alone; ThresholdsOf in PluginCheck.cpp parses the same text again.
std::string RangeProblem(const char* option, const std::string& text) {
  if (text.empty() || tPluginRange::Parse(text)) return "";
  return std::string(option) + ": '" + text + "' is not a range (examples: 10, 10:, ~:10, 10:20, @10:20)";
}

}  // namespace

// CLI11 keeps references to the fields of `options`, so the object must live until the parse is
// over. Combinations are not judged here but in MonitoringOptionsProblem.
void AddMonitoringOptions(CLI::App& app, tOptions& options) {
  // expected(0, 1) makes the address optional. An empty `listen` after the parse stands for no
  // exporter.
  app.add_option("--listen", options.listen,
                 "Serve the readings to Prometheus over HTTP at /metrics until interrupted (default " +
                     kDefaultListen + ")")
      ->option_text("[ADDRESS]:PORT")
      ->expected(0, 1)
      ->default_str(kDefaultListen);
  app.add_option("--interval", options.intervalSeconds,
                 "With --listen: read the parts at least every SECONDS (default 10), also without a scrape, so "
                 "that the status page at / and its last hour stay current")
      ->option_text("SECONDS");
  app.add_option("--web.config.file", options.webConfigFile,
                 "With --listen, on Linux: TLS and basic auth from FILE, in the web configuration format of Prometheus "
                 "exporters (read again when it changes and on SIGHUP)")
      ->option_text("FILE");
  // The "-" stays in outputFile while the combinations are checked, because ParseOptions clears it
  // afterwards; "--output -" together with --check is therefore refused like a file name.
  app.add_option("--output", options.outputFile,
                 "Write the output to FILE, whole and in one step, also on every --watch refresh (- for standard "
                 "output)")
      ->option_text("FILE");
  app.add_flag("--check", options.check,
               "Monitoring plugin: one status line with performance data, exit status 0 to 3");
  app.add_option("--sensor", options.sensorPatterns,
                 "With --check: the readings --warning and --critical apply to, by name or \"RESOURCE NAME\" "
                 "(* and ? match any text and any character)")
      ->option_text("PATTERN");
  app.add_option("-w,--warning", options.warningRange, "With --check: warn when a selected reading is outside RANGE")
      ->option_text("RANGE");
  app.add_option("-c,--critical", options.criticalRange,
                 "With --check: critical when a selected reading is outside RANGE")
      ->option_text("RANGE");
}

// Returns the first problem found. It must run after CheckWords, which fills the watchSeconds and
// fanSettings tested here.
std::string MonitoringOptionsProblem(const tOptions& options) {
  const bool listening = !options.listen.empty();
  if (listening && !ParseListenAddress(options.listen)) {
    return "--listen: expected [ADDRESS]:PORT (for example " + kDefaultListen + " or 127.0.0.1:" +
           std::to_string(kDefaultExporterPort) + "), got '" + options.listen + "'";
  }
  // Written as a negated "within range" because a NaN fails both comparisons and is refused this
  // way. The default of 10 passes, so no test for --listen is needed.
  if (!(options.intervalSeconds >= 0.1 && options.intervalSeconds <= 86400)) {
    return "--interval: expected SECONDS from 0.1 to 86400";
  }
  if (!options.webConfigFile.empty()) {
    if (!listening) return "--web.config.file goes with --listen";
    if (const std::string unavailable = WebConfigUnavailable(); !unavailable.empty()) {
      return "--web.config.file: " + unavailable;
    }
  }
  // watchSeconds above 0 means --watch was given, as CheckWords accepts nothing below 0.1 for it.
  if (listening && (options.watchSeconds > 0 || !options.outputFile.empty() || options.check ||
                    !options.fanSettings.empty())) {
    return "--listen goes without --watch, --output, --check and --set";
  }
  if (options.check && (options.watchSeconds > 0 || !options.outputFile.empty() || !options.fanSettings.empty())) {
    return "--check goes without --watch, --output and --set";
  }
  if (!options.outputFile.empty() && !options.fanSettings.empty()) return "--output goes without --set";
  const bool ranges = !options.warningRange.empty() || !options.criticalRange.empty();
  if ((ranges || !options.sensorPatterns.empty()) && !options.check) {
    return "--sensor, --warning and --critical go with --check";
  }
  // The reverse is allowed: --sensor without a range still makes the check UNKNOWN when its
  // pattern matches no reading.
  if (ranges && options.sensorPatterns.empty()) return "--warning and --critical need --sensor to say which readings";
  if (std::string problem = RangeProblem("--warning", options.warningRange); !problem.empty()) return problem;
  return RangeProblem("--critical", options.criticalRange);
}

}  // namespace halvekmon
