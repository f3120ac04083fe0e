// Resource names as the user gives them: which are configured parts, which
// are network addresses, and what to say when a part cannot be opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/halvekmon/reading/ConfiguredParts.h"
#include "tools/halvekmon/reading/Snapshot.h"

namespace halvekmon {

// The library matches names without regard to letter case.
bool SameName(const std::string& a, const std::string& b);

// An IPv4 or IPv6 address, or a host name with a dot in it.
bool IsNetworkAddress(const std::string& name);

// The configured parts, listed once when first asked for.
class tResourceCatalog {
 public:
  // Takes a listing made already (without controllers) instead of listing again.
  void Seed(const tConfiguredParts& listed);

  // The configuration kind of the name, 0 when the configuration does not
  // have it, nothing when the configuration cannot be listed.
  std::optional<uint32_t> KindOf(const std::string& name);

 private:
  std::optional<tConfiguredParts> parts_;
};

// The open options for a name: a network address that is no configured name
// is opened over the network, as --network would.
uint32_t ImpliedOpenOptions(const std::string& name, uint32_t openOptions, tResourceCatalog& catalog);

// Says why a part could not be opened: the vendor libraries its code may come
// from, or that the name is in no configuration at all.
void ExplainOpenFailure(tPart& part, tResourceCatalog& catalog);

// The open failure in words: "no such resource ..." or "text (code)".
std::string DescribeOpenFailure(const tPart& part);

}  // namespace halvekmon
