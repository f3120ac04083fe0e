// Short English texts of status codes, one table shared by every output
// format: the library's own codes from its public header, and the codes of
// the vendor libraries it passes through, named with the library.
#pragma once

#include <cstdint>
#include <string>

namespace halvekmon {

// The text of a code of the public header; a code outside it is the vendor
// library's, "error reported by <source>" (or "by a vendor library" when the
// source cannot be told).
std::string StatusText(int32_t code, const char* source = nullptr);

// "text (code)", the form every message of the monitor uses.
std::string DescribeStatus(int32_t code, const char* source = nullptr);

template <typename tRead>
std::string DescribeRead(const tRead& read) {
  return DescribeStatus(read.code, read.source);
}

}  // namespace halvekmon
