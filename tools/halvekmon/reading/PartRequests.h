// Which parts a look reads: those named on the command line, or else the
// controller and every part the PXI configuration lists.
#pragma once

#include <vector>

#include "tools/halvekmon/cli/Options.h"
#include "tools/halvekmon/reading/PartMonitor.h"
#include "tools/halvekmon/reading/ResourceNames.h"
#include "tools/halvekmon/reading/Snapshot.h"

namespace halvekmon {

// The parts to read, each once; `listing` tells whether the configuration
// was listed and how that went, and `catalog` keeps the listing for saying
// later why a part could not be opened.
std::vector<tPartRequest> PartRequests(const tOptions& options, tListing& listing, tResourceCatalog& catalog);

}  // namespace halvekmon
