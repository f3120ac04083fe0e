// Short English texts of the library's status codes, one table shared by
// every output format.
#pragma once

#include <cstdint>
#include <string>

namespace halvekmon {

// The text of a status code of the public header; codes of the vendor
// libraries, which the library passes through, get a generic text.
std::string StatusText(int32_t code);

// "text (code)", the form every message of the monitor uses.
std::string DescribeStatus(int32_t code);

}  // namespace halvekmon
