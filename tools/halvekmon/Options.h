// The monitor's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvekmon {

enum class eFormat { kTable, kJson, kPrometheus };

// --set RESOURCE fan INDEX percent|setting VALUE
struct tFanSetting {
  std::string resource;
  uint32_t fan = 0;
  bool percent = true;  // else the raw setting
  uint32_t value = 0;
};

struct tOptions {
  std::vector<std::string> resources;  // empty: the controller and every configured part
  std::vector<std::string> networkAddresses;
  uint32_t openOptions = 0;
  eFormat format = eFormat::kTable;
  double watchSeconds = 0;    // 0: look once
  double timeoutSeconds = 20; // longest wait for one part's answer
  std::vector<tFanSetting> fanSettings;
};

// Parses the command line. Returns the exit status when the program is done
// already (help, version, or a usage error with its message written).
std::optional<int> ParseOptions(int argc, char** argv, tOptions& options);

}  // namespace halvekmon
