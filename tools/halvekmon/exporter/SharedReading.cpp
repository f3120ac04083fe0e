/*
 * Turns one pass over the parts into Prometheus text, history samples and the latest snapshot.
 * Scrape hands Read to the turns, which run it on the caller's thread or return the text of a
 * reading another caller made. Read holds latestMutex_ only while it sets the shared fields, so
 * Latest and LastReadAt don't wait for a pass.
 */
#include "tools/halvekmon/exporter/SharedReading.h"

#include <algorithm>
#include <utility>

#include "tools/halvekmon/output/Output.h"
#include "tools/halvekmon/reading/AttributeReads.h"

namespace halvekmon {

tSharedReading::tSharedReading(tLiveSystem& system, const std::atomic<bool>& interrupted)
    : system_(system), interrupted_(interrupted) {}

std::shared_ptr<const std::string> tSharedReading::Scrape(tClock::time_point arrived, tClock::time_point deadline,
                                                          std::string& problem) {
  return turns_.Scrape(
      arrived, deadline, [this](tClock::time_point until) { return Read(until); }, problem);
}

std::shared_ptr<const std::string> tSharedReading::Read(tClock::time_point deadline) {
  const auto started = tClock::now();
  // A scrape that waited for a thread has only what is left of its time.
  const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - started),
                             std::chrono::milliseconds(0));
  {
    std::lock_guard<std::mutex> lock(latestMutex_);
    // Set before the pass, so that a reading that throws still counts and the exporter's next one
    // waits a full interval.
    lastReadAt_ = started;
  }
  auto snapshot = std::make_shared<const tSnapshot>(system_.Pass(left, interrupted_));
  const std::chrono::duration<double> took = tClock::now() - started;
  history_.Add(*snapshot);
  auto text = std::make_shared<const std::string>(RenderPrometheus(*snapshot) + RenderScrapeMetrics(*snapshot, took.count()));
  std::lock_guard<std::mutex> lock(latestMutex_);
  // Reached only when nothing above threw: after a failed reading, Latest still gives the snapshot
  // before it.
  latest_ = std::move(snapshot);
  return text;
}

std::shared_ptr<const tSnapshot> tSharedReading::Latest() const {
  std::lock_guard<std::mutex> lock(latestMutex_);
  return latest_;
}

tSharedReading::tClock::time_point tSharedReading::LastReadAt() const {
  std::lock_guard<std::mutex> lock(latestMutex_);
  return lastReadAt_;
}

}  // namespace halvekmon
