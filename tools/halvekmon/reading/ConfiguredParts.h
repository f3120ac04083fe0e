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

// What the library said when it found no hardware description for a part:
// the vendor and model the configuration gives the part (for "LOCALHOST",
// the configured controller), and each description file in the folders the
// library lists for it that exists but cannot be read, with what is wrong
// with it (the library passes over such a file without a word); without
// such a file, that one that cannot be read counts as none. Empty when the
// configuration does not have the part.
std::string MissingDescriptionDetail(const std::string& resourceName);

}  // namespace halvekmon
