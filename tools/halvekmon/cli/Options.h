// The monitor's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/halvekmon/cli/FanSettingWords.h"

namespace halvekmon {

enum class eFormat { kTable, kJson, kPrometheus };

struct tOptions {
  std::vector<std::string> resources;  // empty: the controller and every configured part
  std::vector<std::string> networkAddresses;
  uint32_t openOptions = 0;
  eFormat format = eFormat::kTable;
  double watchSeconds = 0;    // 0: look once
  double timeoutSeconds = 20; // longest wait for one part's answer
  bool perCpu = false;        // the table shows each processor's load, not one summary
  std::vector<tFanSetting> fanSettings;

  // Plugging the monitor into a monitoring system (MonitoringOptions.cpp).
  std::string listen;                       // --listen [ADDRESS]:PORT: serve metrics over HTTP
  double intervalSeconds = 10;              // --interval SECONDS: --listen reads at least this often
  std::string webConfigFile;                // --web.config.file FILE: TLS and basic auth for --listen
  std::string outputFile;                   // --output FILE: written whole, in one step
  bool check = false;                       // --check: a monitoring plugin's status line and exit status
  std::vector<std::string> sensorPatterns;  // --sensor: readings that --warning and --critical apply to
  std::string warningRange;                 // --warning, in the plugin range syntax
  std::string criticalRange;                // --critical
  int verbosity = 0;                        // -v, -vv, -vvv with --check
};

// Parses the command line. Returns the exit status when the program is done
// already (help, version, or a usage error with its message written).
std::optional<int> ParseOptions(int argc, char** argv, tOptions& options);

}  // namespace halvekmon

namespace CLI {
class App;
}  // namespace CLI

namespace halvekmon {

// The options of the exporter, the plugin and the text file; and the
// message for a combination of them that makes no sense (empty when fine).
void AddMonitoringOptions(CLI::App& app, tOptions& options);
std::string MonitoringOptionsProblem(const tOptions& options);

}  // namespace halvekmon
