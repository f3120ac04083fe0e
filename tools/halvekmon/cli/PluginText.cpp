/*
 * Cleans text for one line of plugin output, and builds quoted labels from the result.
 */
#include "tools/halvekmon/cli/PluginText.h"

#include "tools/halvekmon/output/TextSafety.h"

namespace halvekmon {

std::string PluginText(const std::string& text) {
  std::string oneLine = text;
  for (char& c : oneLine) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::string safe = SafeText(oneLine);
  for (char& c : safe) {
    if (c == '|') c = '/';
  }
  return safe;
}

std::string PluginLabel(const std::string& text) {
  std::string quoted = "'";
  for (const char c : PluginText(text)) {
    quoted += c == '=' ? '_' : c;
    // The loop has just added this quote, so a second doubles it: a'b=c becomes 'a''b_c'.
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

}  // namespace halvekmon
