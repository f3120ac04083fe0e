#include "tools/halvekmon/output/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace halvekmon {
namespace {

// Room for any double in plain decimals: 309 digits before the point for the
// largest, 2 + 323 zeros and 17 digits for the smallest, and a sign.
constexpr size_t kPlainRoom = 352;

// Whole numbers below this are written in plain digits, as counts are.
constexpr double kPlainWholeBelow = 1e15;

// printf's "%g" writes a number in plain decimals when its decimal exponent
// is at least -4 and below the number of significant digits.
constexpr int kSmallestPlainExponent = -4;

// The digits of a scientific text such as "-4.25e+01", placed as "%g" places
// them when it writes plain decimals: "-42.5".
void AppendPlainLayout(std::string& out, const char* text, const char* exponentAt, int exponent) {
  if (*text == '-') {
    out += '-';
    ++text;
  }
  char digits[24];
  size_t count = 0;
  for (const char* at = text; at < exponentAt && count < sizeof digits; ++at) {
    if (*at != '.') digits[count++] = *at;
  }
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out.append(digits, count);
    return;
  }
  const size_t whole = static_cast<size_t>(exponent) + 1;
  out.append(digits, whole);
  if (whole < count) {
    out += '.';
    out.append(digits + whole, count - whole);
  }
}

}  // namespace

void AppendShortestText(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "+Inf" : "-Inf";
    return;
  }
  char text[32];
  if (value == std::trunc(value) && std::fabs(value) < kPlainWholeBelow) {
    const std::to_chars_result whole = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    out.append(text, whole.ptr);
    return;
  }
  // The fewest digits that read back, once; then laid out.
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  const char* exponentAt = static_cast<const char*>(std::memchr(text, 'e', static_cast<size_t>(written.ptr - text)));
  int exponent = 0;
  std::from_chars(exponentAt + (exponentAt[1] == '+' ? 2 : 1), written.ptr, exponent);
  const char* mantissa = text + (text[0] == '-' ? 1 : 0);
  const int digits = static_cast<int>(exponentAt - mantissa) - (exponentAt - mantissa > 1 ? 1 : 0);
  if (exponent < kSmallestPlainExponent || exponent >= digits) {
    out.append(text, written.ptr);
    return;
  }
  AppendPlainLayout(out, text, exponentAt, exponent);
}

std::string ShortestText(double value) {
  std::string text;
  AppendShortestText(text, value);
  return text;
}

std::string PlainText(double value) {
  if (value == 0) return "0";
  char text[kPlainRoom];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, written.ptr);
}

std::string FixedText(double value, int decimals, bool sign) {
  if (decimals < 0) decimals = 0;
  std::string text(kPlainRoom + static_cast<size_t>(decimals), '\0');
  char* start = &text[0];
  if (sign && !std::signbit(value)) *start++ = '+';
  const std::to_chars_result written =
      std::to_chars(start, &text[0] + text.size(), value, std::chars_format::fixed, decimals);
  text.resize(static_cast<size_t>(written.ptr - &text[0]));
  return text;
}

}  // namespace halvekmon
