#include "tools/halvekmon/Options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <iostream>
#include <map>

#include "tools/halvekmon/Assessment.h"
#include "tools/halvekmon/AttributeReads.h"

namespace halvekmon {
namespace {

constexpr char kDescription[] =
    "halvekmon shows the health of a PXI or PXI Express system through the qxhalvek library: the controller\n"
    "(LOCALHOST), every configured chassis and chassis monitor module, with their voltage rails, temperatures,\n"
    "fans, processors and memory, each reading with its limits and a status.";

constexpr char kFooter[] =
    "Exit status: 0 every reading ok, 1 a warning (a part or reading could not be read), 2 a reading out of\n"
    "its limits or a fan stopped or failed, 3 nothing could be read, 64 bad command line.\n"
    "Examples:\n"
    "  halvekmon                          the controller and every configured part\n"
    "  halvekmon PXI1 --format json       one chassis, as JSON\n"
    "  halvekmon --network 10.0.0.7       a chassis reached over the network\n"
    "  halvekmon --watch 2                refresh every 2 seconds until interrupted\n"
    "  halvekmon --set PXI2 fan 0 percent 60\n";

bool ParseUnsigned(const std::string& text, uint32_t& value) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
  if (end != text.c_str() + text.size() || parsed > 0xFFFFFFFFull) return false;
  value = static_cast<uint32_t>(parsed);
  return true;
}

// RESOURCE fan INDEX percent|setting VALUE
std::string ParseFanSetting(const std::vector<std::string>& words, tFanSetting& setting) {
  setting.resource = words[0];
  if (words[1] != "fan") return "--set: expected \"fan\" after the resource, got \"" + words[1] + "\"";
  if (!ParseUnsigned(words[2], setting.fan)) return "--set: the fan index must be a whole number, got \"" + words[2] + "\"";
  if (words[3] != "percent" && words[3] != "setting") {
    return "--set: expected \"percent\" or \"setting\", got \"" + words[3] + "\"";
  }
  setting.percent = words[3] == "percent";
  if (!ParseUnsigned(words[4], setting.value)) return "--set: the value must be a whole number, got \"" + words[4] + "\"";
  return "";
}

int UsageError(const std::string& message) {
  std::cerr << "halvekmon: " << message << "\nRun with --help for more information.\n";
  return kExitUsage;
}

}  // namespace

std::optional<int> ParseOptions(int argc, char** argv, tOptions& options) {
  CLI::App app(kDescription, "halvekmon");
  app.footer(kFooter);
  app.set_version_flag("--version", [] { return "halvekmon, qxhalvek library " + LibraryVersion(); });
  app.add_option("resource", options.resources, "Resource names to show (default: LOCALHOST and every configured part)");
  app.add_option("--network", options.networkAddresses, "Show a chassis reached over the network at ADDRESS (open option 0x80)")
      ->option_text("ADDRESS")
      ->allow_extra_args(false)
      ->take_all();
  app.add_option("--options", options.openOptions, "Open options passed to the library, e.g. 0x40")->option_text("N");
  const std::map<std::string, eFormat> formats = {
      {"table", eFormat::kTable}, {"json", eFormat::kJson}, {"prometheus", eFormat::kPrometheus}};
  app.add_option("--format", options.format, "Output format: table (default), json or prometheus")
      ->transform(CLI::CheckedTransformer(formats))
      ->option_text("FORMAT");
  app.add_option("--watch", options.watchSeconds, "Refresh every SECONDS until interrupted")
      ->option_text("SECONDS")
      ->check(CLI::Range(0.1, 86400.0));
  app.add_option("--timeout", options.timeoutSeconds, "Longest wait for a part's answer (default 20)")
      ->option_text("SECONDS")
      ->check(CLI::Range(0.1, 3600.0));
  std::vector<std::vector<std::string>> settings;
  app.add_option("--set", settings,
                 "Write a Stellaris chassis's fan setpoint (percent, 0 to 100) or raw setting and read it back")
      ->option_text("RESOURCE fan INDEX percent|setting VALUE")
      ->type_size(5)
      ->allow_extra_args(false);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    return UsageError(error.what());
  }
  for (const std::vector<std::string>& words : settings) {
    tFanSetting setting;
    const std::string problem = words.size() == 5 ? ParseFanSetting(words, setting) : "--set needs five words";
    if (!problem.empty()) return UsageError(problem);
    options.fanSettings.push_back(setting);
  }
  if (!options.fanSettings.empty() && (options.watchSeconds > 0 || !options.resources.empty())) {
    return UsageError("--set goes alone: without resource names and without --watch");
  }
  return std::nullopt;
}

}  // namespace halvekmon
