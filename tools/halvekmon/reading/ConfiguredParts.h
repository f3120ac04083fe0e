// The chassis and peripheral modules configured in the PXI system, as the
// PXI configuration library lists them. The library exports no listing, so
// the monitor asks the configuration library itself, loaded at run time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvekmon {

struct tConfiguredPart {
  std::string resourceName;
  uint32_t kind = 0;  // the configuration library's component kind
};

struct tConfiguredParts {
  std::vector<tConfiguredPart> parts;  // chassis first, then modules (then controllers), in the library's order
  int32_t code = 0;                    // 0, or why the list is incomplete
  std::string reason;
};

// The chassis and modules; with `controllers` also the controllers, whose
// configured names open the controller as "LOCALHOST" does.
tConfiguredParts ListConfiguredParts(bool controllers = false);

}  // namespace halvekmon
