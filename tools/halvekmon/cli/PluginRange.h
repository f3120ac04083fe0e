// A threshold range in the syntax of monitoring plugins: "10" (alert outside
// 0..10), "10:" (below 10), "~:10" (above 10), "10:20" (outside 10..20) and
// "@10:20" (inside 10..20, ends included).
#pragma once

#include <optional>
#include <string>

namespace halvekmon {

class tPluginRange {
 public:
  // Nothing when `text` is not a range.
  static std::optional<tPluginRange> Parse(const std::string& text);

  bool Alerts(double value) const;
  const std::string& Text() const { return text_; }

 private:
  double start_ = 0;
  double end_ = 0;
  bool alertInside_ = false;
  std::string text_;
};

}  // namespace halvekmon
