// The chassis and peripheral modules configured in the PXI system, as the
// PXI configuration library lists them. The library exports no listing, so
// the monitor asks the configuration library itself, loaded at run time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvekmon {

struct tConfiguredParts {
  std::vector<std::string> resourceNames;  // chassis first, then modules, in the library's order
  int32_t code = 0;                        // 0, or why the list is incomplete
  std::string reason;
};

tConfiguredParts ListConfiguredParts();

}  // namespace halvekmon
