#include "tools/halvekmon/exporter/ScrapeBudget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace halvekmon {
namespace {

// What the answer's way back may take: a tenth of Prometheus's timeout, and
// never more than half a second.
constexpr double kMostMarginSeconds = 0.5;
constexpr double kMarginShare = 0.1;
// Even a scrape with almost no time gets this long to read.
constexpr double kLeastSeconds = 0.05;

}  // namespace

std::chrono::milliseconds ScrapeBudget(const std::optional<std::string>& offered, double longestSeconds) {
  double seconds = longestSeconds;
  if (offered) {
    char* end = nullptr;
    const double timeout = std::strtod(offered->c_str(), &end);
    if (end != offered->c_str() && std::isfinite(timeout) && timeout > 0) {
      seconds = std::min(seconds, timeout - std::min(kMostMarginSeconds, timeout * kMarginShare));
    }
  }
  return std::chrono::milliseconds(static_cast<int64_t>(std::max(seconds, kLeastSeconds) * 1000));
}

}  // namespace halvekmon
