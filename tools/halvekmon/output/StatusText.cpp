/*
 * Takes the library's own text for a code when it has one, and otherwise builds a general phrase
 * from the code's sign and the source.
 */
#include "tools/halvekmon/output/StatusText.h"

#include "qxhalvek.h"

namespace halvekmon {

std::string StatusText(int32_t code, const char* source) {
  if (const char* text = qxhalvek_status_text(code)) return text;
  return std::string(code < 0 ? "error" : "warning") + " reported by " + (source != nullptr ? source : "a vendor library");
}

std::string DescribeStatus(int32_t code, const char* source) {
  return StatusText(code, source) + " (" + std::to_string(code) + ")";
}

}  // namespace halvekmon
