/*
 * Turns a threshold text into two bounds and a flag for alerting inside them, then tests values
 * against these. Parse drops a leading "@", splits at the first colon and gives nothing if a piece
 * is not a number.
 */
#include "tools/halvekmon/cli/PluginRange.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace halvekmon {
namespace {

bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "10x" ends short of the text; "inf" and
  // "nan" are not finite.
  return end == text.c_str() + text.size() && std::isfinite(value);
}

// One end of a range: a number, or "~" for no bound at the start.
bool ParseStart(const std::string& text, double& value) {
  if (text == "~") {
    value = -std::numeric_limits<double>::infinity();
    return true;
  }
  return ParseNumber(text, value);
}

}  // namespace

std::optional<tPluginRange> tPluginRange::Parse(const std::string& text) {
  tPluginRange range;
  range.text_ = text;
  std::string body = text;
  if (!body.empty() && body[0] == '@') {
    range.alertInside_ = true;
    body.erase(0, 1);
  }
  const size_t colon = body.find(':');
  if (colon == std::string::npos) {
    range.start_ = 0;
    if (!ParseNumber(body, range.end_)) return std::nullopt;
  } else {
    if (!ParseStart(body.substr(0, colon), range.start_)) return std::nullopt;
    const std::string end = body.substr(colon + 1);
    range.end_ = std::numeric_limits<double>::infinity();
    if (!end.empty() && !ParseNumber(end, range.end_)) return std::nullopt;
  }
  // A lone "-5" means 0 to -5 and fails here.
  if (range.start_ > range.end_) return std::nullopt;
  return range;
}

bool tPluginRange::Alerts(double value) const {
  const bool inside = value >= start_ && value <= end_;
  // NaN counts as outside.
  return alertInside_ ? inside : !inside;
}

}  // namespace halvekmon
