// How long a scrape may read, from Prometheus's timeout header and
// --timeout: a margin is left for the answer's way back.
#include <gtest/gtest.h>

#include "tools/halvekmon/exporter/ScrapeBudget.h"

namespace halvekmon {
namespace {

TEST(ScrapeBudget, LeavesAMarginOfPrometheussTimeoutAndKeepsToTheLongest) {
  const struct {
    std::optional<std::string> header;
    double longest;
    long long milliseconds;
  } cases[] = {
      {std::nullopt, 20, 20000},  // no header: --timeout
      {"10", 20, 9500},           // half a second at most for the way back
      {"4", 20, 3600},            // a tenth of a shorter timeout
      {"1", 20, 900},
      {"2.5", 20, 2250},
      {"30", 20, 20000},  // never past --timeout
      {"10", 3, 3000},
      {"0.01", 20, 50},  // the least a reading gets
      {"0", 20, 20000},  // no positive number: as if there were no header
      {"-5", 20, 20000},
      {"soon", 20, 20000},
      {"", 20, 20000},
      {"nan", 20, 20000},
      {"inf", 20, 20000},
  };
  for (const auto& example : cases) {
    EXPECT_EQ(ScrapeBudget(example.header, example.longest).count(), example.milliseconds)
        << example.header.value_or("(none)") << " with --timeout " << example.longest;
  }
}

}  // namespace
}  // namespace halvekmon
