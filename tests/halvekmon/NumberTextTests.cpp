// The text of numbers as every output of halvekmon writes them: it reads
// back as the same double, it is never cut, and it is laid out as printf's
// "%g" and "%.*f" lay numbers out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "tools/halvekmon/output/NumberText.h"

namespace halvekmon {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

double ReadBack(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The smallest "%.*g" precision whose text reads back: slow, but plainly the
// shortest round-trip text in printf's layout.
std::string ShortestPrintfG(double value) {
  char text[64];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

std::string PrintfFixed(double value, int decimals) {
  const int size = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(&text[0], text.size(), "%.*f", decimals, value);
  text.resize(static_cast<size_t>(size));
  return text;
}

// Doubles from every part of the range: random bit patterns, finite ones only.
std::vector<double> AnyDoubles(size_t count) {
  std::mt19937_64 random(20261224);
  std::vector<double> values;
  while (values.size() < count) {
    const uint64_t bits = random();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

// Values like those parts report: volts, degrees, rpm, percent, bytes.
std::vector<double> ReadingLikeDoubles(size_t count) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> magnitude(-3.0, 12.0);
  std::vector<double> values;
  for (size_t i = 0; i < count; ++i) {
    double value = std::pow(10.0, magnitude(random));
    if (i % 3 == 0) value = std::round(value * 100.0) / 100.0;  // "12.05"
    if (i % 5 == 0) value = -value;
    values.push_back(value);
  }
  return values;
}

struct tShortestCase {
  double value;
  const char* text;
};

const tShortestCase kShortestCases[] = {
    {0.0, "0"},
    {-0.0, "-0"},
    {2400.0, "2400"},
    {-12.01, "-12.01"},
    {42.5, "42.5"},
    {3.3, "3.3"},
    {0.30000000000000004, "0.30000000000000004"},
    {0.0001, "0.0001"},
    {0.00001, "1e-05"},
    {0.000015, "1.5e-05"},
    {17179869184.0, "17179869184"},  // bytes: whole numbers stay digits
    {1e9, "1000000000"},
    {100000000000000.5, "100000000000000.5"},
    {1e15, "1e+15"},
    {1234567890123456.0, "1234567890123456"},
    {1e308, "1e+308"},
    {-1.7976931348623157e308, "-1.7976931348623157e+308"},
    {5e-324, "5e-324"},
    {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    {kInfinity, "+Inf"},
    {-kInfinity, "-Inf"},
};

TEST(ShortestText, WritesEachNumberInItsShortestForm) {
  for (const tShortestCase& shortest : kShortestCases) {
    EXPECT_EQ(ShortestText(shortest.value), shortest.text);
  }
}

TEST(ShortestText, ReadsBackAndIsPrintfsShortestAcrossTheWholeRange) {
  std::vector<double> values = AnyDoubles(20000);
  const std::vector<double> readings = ReadingLikeDoubles(20000);
  values.insert(values.end(), readings.begin(), readings.end());
  for (const double value : values) {
    const std::string text = ShortestText(value);
    ASSERT_EQ(ReadBack(text), value) << text;
    // Whole numbers below 10^15 are digits; every other is "%g" at the
    // fewest digits that read back (or fewer, where printf's rounding to that
    // many digits misses a shorter text that reads back).
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
      ASSERT_EQ(text, PrintfFixed(value, 0));
    } else {
      const std::string reference = ShortestPrintfG(value);
      ASSERT_TRUE(text == reference || text.size() < reference.size()) << text << " against " << reference;
    }
  }
}

TEST(ShortestText, AppendsToWhatIsThere) {
  std::string line = "halvek_rail_volts ";
  AppendShortestText(line, 12.05);
  EXPECT_EQ(line, "halvek_rail_volts 12.05");
}

TEST(PlainText, HasNoExponentAndReadsBack) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{5.284, "5.284"}, {2400.0, "2400"}, {-12.01, "-12.01"}, {0.0000001, "0.0000001"},
               {-0.0, "0"}, {4.989583333333333, "4.989583333333333"}};
  for (const auto& plain : cases) EXPECT_EQ(PlainText(plain.value), plain.text);

  std::vector<double> values = AnyDoubles(5000);
  values.push_back(1e308);
  values.push_back(5e-324);
  for (const double value : values) {
    const std::string text = PlainText(value);
    ASSERT_EQ(text.find_first_not_of("-0123456789."), std::string::npos) << text;
    ASSERT_EQ(ReadBack(text), value) << text;
  }
}

TEST(FixedText, IsPrintfsFixedTextWithNothingCut) {
  const std::string huge = FixedText(1e308, 1);
  EXPECT_EQ(huge.size(), 311u);
  EXPECT_EQ(huge.substr(huge.size() - 2), ".0");
  EXPECT_EQ(ReadBack(huge), 1e308);
  EXPECT_EQ(FixedText(-1e308, 2, true), "-" + FixedText(1e308, 2));
  EXPECT_EQ(FixedText(42.5, 1, true), "+42.5");
  EXPECT_EQ(FixedText(-0.0, 1, true), "-0.0");
  EXPECT_EQ(FixedText(0.0, 2, true), "+0.00");
  EXPECT_EQ(FixedText(2395.0, 0), "2395");

  for (const double value : ReadingLikeDoubles(20000)) {
    for (int decimals = 0; decimals <= 2; ++decimals) {
      ASSERT_EQ(FixedText(value, decimals), PrintfFixed(value, decimals));
    }
  }
}

}  // namespace
}  // namespace halvekmon
