// Threshold ranges as the monitoring plugin guidelines define them: both ends
// belong to the range, so a value exactly on an end is inside it (no alert
// for "10", an alert for "@10:20").
#include <gtest/gtest.h>

#include "tools/halvekmon/cli/PluginRange.h"

namespace halvekmon {
namespace {

struct tRangeCase {
  const char* range;
  double value;
  bool alerts;
};

TEST(PluginRange, EndsBelongToTheRangeAndOutsideItAlerts) {
  const tRangeCase cases[] = {
      {"10", 0, false},       {"10", 10, false},       {"10", 10.000001, true}, {"10", -0.5, true},
      {"10:", 10, false},     {"10:", 9.999, true},    {"~:10", 10, false},     {"~:10", -1e300, false},
      {"~:10", 10.5, true},   {"10:20", 10, false},    {"10:20", 20, false},    {"10:20", 20.001, true},
      {"10:20", 9.999, true}, {"@10:20", 10, true},    {"@10:20", 20, true},    {"@10:20", 15, true},
      {"@10:20", 20.5, false}, {"@10:20", 9.5, false}, {"-5:-1", -1, false},    {"-5:-1", 0, true},
  };
  for (const tRangeCase& c : cases) {
    const std::optional<tPluginRange> range = tPluginRange::Parse(c.range);
    ASSERT_TRUE(range) << c.range;
    EXPECT_EQ(range->Alerts(c.value), c.alerts) << "range " << c.range << ", value " << c.value;
  }
}

TEST(PluginRange, TextThatIsNoRangeIsRefused) {
  for (const char* text : {"", "abc", "20:10", "1e999", "10:x", "@", ":", "~", "nan"}) {
    EXPECT_FALSE(tPluginRange::Parse(text)) << "'" << text << "'";
  }
}

}  // namespace
}  // namespace halvekmon
