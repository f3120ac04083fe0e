// The parts a look reads, pass after pass: the one look of halvekmon, the
// refreshes of --watch and the scrapes of --listen all go through here, so
// that every mode decides alike what is up and what is down.
//
// When no part is named, the configured parts are listed again at every pass
// after the first, once the parts are read and within the same time: a
// listing that fails is said (the parts listed before read on), and one that
// comes back brings the parts it lists, read from the next pass on. A part that leaves the configuration
// is read on, and shown down once it cannot be opened any more.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "tools/halvekmon/cli/Options.h"
#include "tools/halvekmon/output/StateLog.h"
#include "tools/halvekmon/reading/PartMonitor.h"
#include "tools/halvekmon/reading/ResourceNames.h"
#include "tools/halvekmon/reading/Snapshot.h"

namespace halvekmon {

class tLiveSystem {
 public:
  // `log`, when given, gets one line at each change of a part's state or of
  // the listing (see StateLog.h).
  tLiveSystem(const tOptions& options, std::ostream* log);
  ~tLiveSystem();
  tLiveSystem(const tLiveSystem&) = delete;
  tLiveSystem& operator=(const tLiveSystem&) = delete;

  // One look at every part within `timeout` (see tPartMonitor::Refresh),
  // each part's open failure explained. One pass at a time.
  tSnapshot Pass(std::chrono::milliseconds timeout, const std::atomic<bool>& interrupted);

  // True when no thread of the monitor is inside a vendor library any more.
  bool AllIdle() const;

 private:
  struct tListingJob;
  void StartListing();
  void TakeListingResult(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>& interrupted);

  const uint32_t openOptions_;
  std::ostream* log_;
  std::string libraryVersion_;
  mutable std::mutex passing_;  // one pass at a time
  tListing listing_;
  tResourceCatalog catalog_;
  std::vector<tPartRequest> requests_;
  std::unique_ptr<tPartMonitor> monitor_;
  std::shared_ptr<tListingJob> listingJob_;  // the listing in flight, or the last one
  bool firstPass_ = true;
  tStateLog stateLog_;
};

}  // namespace halvekmon
