/*
 * Compares each snapshot with what earlier calls remembered and returns text only for the
 * differences, so one tStateLog has to live across all looks.
 */
#include "tools/halvekmon/output/StateLog.h"

#include "tools/halvekmon/output/StatusText.h"
#include "tools/halvekmon/output/TextSafety.h"
#include "tools/halvekmon/reading/PartKind.h"
#include "tools/halvekmon/reading/ResourceNames.h"

namespace halvekmon {
namespace {

// One line per change of state, e.g. "PXIChassis2: down: none of its readings
// could be read: " and the vendor library's code with its text.
std::string StateLine(const tPart& part, ePartState state, ePartState before) {
  const std::string resource = SafeText(part.resource) + ": ";
  switch (state) {
    case ePartState::kUp:
      // A part first seen up never gets here, so plain "up" follows "not monitored".
      return resource + (before == ePartState::kDown ? "up again\n" : "up\n");
    case ePartState::kDown:
      return resource + "down: " + DownText(part) + "\n";
    case ePartState::kNotMonitored:
      break;
  }
  return resource + "not monitored: " + DescribeOpenFailure(part) + "\n";
}

}  // namespace

std::string tStateLog::Changes(const tSnapshot& snapshot) {
  std::string lines;
  const tListing& listing = snapshot.listing;
  // With listed_ initially true, a failure at the first attempt is reported but a success is not.
  if (listing.attempted && (listing.code == 0) != listed_) {
    listed_ = listing.code == 0;
    lines += listed_ ? "configured parts listed again\n"
                     : "configured parts not all listed: " + listing.reason + ": " +
                           DescribeStatus(listing.code, ConfigurationLibrarySource()) + "\n";
  }
  for (const tPart& part : snapshot.parts) {
    const ePartState state = StateOf(part);
    // emplace leaves an existing entry alone, so known->second still holds the previous state
    // here.
    const auto [known, first] = states_.emplace(part.resource + "\n" + std::to_string(part.openOptions), state);
    // A new entry already equals state, so without the separate test a part first seen down would
    // go unreported.
    if (first ? state == ePartState::kUp : known->second == state) continue;
    lines += StateLine(part, state, first ? ePartState::kUp : known->second);
    known->second = state;
  }
  return lines;
}

}  // namespace halvekmon
