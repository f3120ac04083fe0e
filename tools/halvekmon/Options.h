// The monitor's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/halvekmon/FanSettingWords.h"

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
};

// Parses the command line. Returns the exit status when the program is done
// already (help, version, or a usage error with its message written).
std::optional<int> ParseOptions(int argc, char** argv, tOptions& options);

}  // namespace halvekmon
