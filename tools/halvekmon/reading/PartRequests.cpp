#include "tools/halvekmon/reading/PartRequests.h"

#include "qxhalvek.h"
#include "tools/halvekmon/reading/ConfiguredParts.h"
#include "tools/halvekmon/output/TextSafety.h"

namespace halvekmon {
namespace {

// Each part once, in the order asked: the library matches names without
// regard to case, so "pxi1" and "PXI1" are the same part.
void AddRequest(std::vector<tPartRequest>& requests, const std::string& resource, uint32_t options, bool named) {
  for (const tPartRequest& request : requests) {
    if (request.openOptions == options && SameName(request.resource, resource)) return;
  }
  requests.push_back({resource, options, named});
}

}  // namespace

std::vector<tPartRequest> PartRequests(const tOptions& options, tListing& listing, tResourceCatalog& catalog) {
  std::vector<tPartRequest> requests;
  for (const std::string& resource : options.resources) {
    AddRequest(requests, resource, ImpliedOpenOptions(resource, options.openOptions, catalog), true);
  }
  for (const std::string& address : options.networkAddresses) {
    AddRequest(requests, address, options.openOptions | QXHALVEK_OPEN_ALLOW_NETWORK, true);
  }
  if (!requests.empty()) return requests;
  listing.attempted = true;
  // The controller is always there to be read, so it counts like a named part.
  AddRequest(requests, "LOCALHOST", options.openOptions, true);
  const tConfiguredParts configured = ListConfiguredParts();
  TakeListing(configured, listing, catalog);
  AddConfiguredParts(requests, configured, options.openOptions);
  return requests;
}

void TakeListing(const tConfiguredParts& configured, tListing& listing, tResourceCatalog& catalog) {
  listing.attempted = true;
  listing.code = configured.code;
  listing.reason = SafeText(configured.reason);
  catalog.Seed(configured);
}

void AddConfiguredParts(std::vector<tPartRequest>& requests, const tConfiguredParts& configured, uint32_t openOptions) {
  for (const tConfiguredPart& part : configured.parts) AddRequest(requests, part.resourceName, openOptions, false);
}

}  // namespace halvekmon
