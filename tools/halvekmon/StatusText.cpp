#include "tools/halvekmon/StatusText.h"

#include "qxhalvek.h"

namespace halvekmon {

std::string StatusText(int32_t code) {
  if (const char* text = qxhalvek_status_text(code)) return text;
  return code < 0 ? "error reported by a vendor library" : "warning reported by a vendor library";
}

std::string DescribeStatus(int32_t code) { return StatusText(code) + " (" + std::to_string(code) + ")"; }

}  // namespace halvekmon
