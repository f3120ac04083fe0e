#include "tools/halvekmon/reading/LiveSystem.h"

#include <algorithm>
#include <condition_variable>
#include <thread>

#include "qxhalvek.h"
#include "tools/halvekmon/reading/AttributeReads.h"
#include "tools/halvekmon/reading/ConfiguredParts.h"
#include "tools/halvekmon/reading/PartRequests.h"

namespace halvekmon {

// One listing of the configured parts, made on a thread of its own so that
// a configuration library that hangs holds up no pass beyond its time. The
// thread ends by itself when the library answers.
struct tLiveSystem::tListingJob {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  tConfiguredParts result;

  bool Done() {
    std::lock_guard<std::mutex> lock(mutex);
    return done;
  }
};

tLiveSystem::tLiveSystem(const tOptions& options, std::ostream* log)
    : openOptions_(options.openOptions), log_(log), libraryVersion_(LibraryVersion()) {
  requests_ = PartRequests(options, listing_, catalog_);
  monitor_ = std::make_unique<tPartMonitor>(requests_);
}

tLiveSystem::~tLiveSystem() = default;

void tLiveSystem::StartListing() {
  auto job = std::make_shared<tListingJob>();
  listingJob_ = job;
  std::thread([job] {
    tConfiguredParts parts = ListConfiguredParts();
    std::lock_guard<std::mutex> lock(job->mutex);
    job->result = std::move(parts);
    job->done = true;
    job->finished.notify_all();
  }).detach();
}

void tLiveSystem::TakeListingResult(std::chrono::steady_clock::time_point deadline,
                                    const std::atomic<bool>& interrupted) {
  tListingJob& job = *listingJob_;
  std::unique_lock<std::mutex> lock(job.mutex);
  // Waits in short steps so that an interrupt ends the wait soon.
  while (!job.done && !interrupted && std::chrono::steady_clock::now() < deadline) {
    job.finished.wait_until(lock,
                            std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
  }
  if (!job.done) {
    // Still listing: the next pass waits for this same listing.
    listing_.code = QXHALVEK_ERROR_TIMEOUT;
    listing_.reason = "the PXI configuration library gave no list in time";
    return;
  }
  TakeListing(job.result, listing_, catalog_);
  const size_t known = requests_.size();
  AddConfiguredParts(requests_, job.result, openOptions_);
  for (size_t i = known; i < requests_.size(); ++i) monitor_->Add(requests_[i]);
}

tSnapshot tLiveSystem::Pass(std::chrono::milliseconds timeout, const std::atomic<bool>& interrupted) {
  std::lock_guard<std::mutex> passing(passing_);
  tSnapshot snapshot;
  snapshot.libraryVersion = libraryVersion_;
  snapshot.takenAt = std::chrono::system_clock::now();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  snapshot.parts = monitor_->Refresh(timeout, interrupted);
  // The first pass reads what the start listed. The listing comes after the
  // parts' reading: the configuration library keeps one last status for all
  // its sessions, so a listing beside the library's own opens could take
  // the other's code.
  if (listing_.attempted && !firstPass_) {
    if (listingJob_ == nullptr || listingJob_->Done()) StartListing();
    TakeListingResult(deadline, interrupted);
  }
  snapshot.listing = listing_;
  for (tPart& part : snapshot.parts) ExplainOpenFailure(part, catalog_);
  if (log_ != nullptr) {
    const std::string changes = stateLog_.Changes(snapshot);
    if (!changes.empty()) *log_ << changes << std::flush;
  }
  firstPass_ = false;
  return snapshot;
}

bool tLiveSystem::AllIdle() const {
  // A pass still going is not idle.
  std::unique_lock<std::mutex> passing(passing_, std::try_to_lock);
  return passing.owns_lock() && monitor_->AllIdle() && (listingJob_ == nullptr || listingJob_->Done());
}

}  // namespace halvekmon
