// Which parts a look reads: those named on the command line, or else the
// controller and every part the PXI configuration lists.
#pragma once

#include <vector>

#include "tools/halvekmon/cli/Options.h"
#include "tools/halvekmon/reading/ConfiguredParts.h"
#include "tools/halvekmon/reading/PartMonitor.h"
#include "tools/halvekmon/reading/ResourceNames.h"
#include "tools/halvekmon/reading/Snapshot.h"

namespace halvekmon {

// The parts to read, each once; `listing` tells whether the configuration
// was listed and how that went, and `catalog` keeps the listing for saying
// later why a part could not be opened.
std::vector<tPartRequest> PartRequests(const tOptions& options, tListing& listing, tResourceCatalog& catalog);

// A listing of the configured parts made: what `listing` says of it, and the
// catalog's parts when it is whole.
void TakeListing(const tConfiguredParts& configured, tListing& listing, tResourceCatalog& catalog);

// Adds the listed parts that `requests` does not have yet, at its end.
void AddConfiguredParts(std::vector<tPartRequest>& requests, const tConfiguredParts& configured, uint32_t openOptions);

}  // namespace halvekmon
