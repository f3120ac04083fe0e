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
  const tSnapshot snapshot = system_.Pass(left, interrupted_);
  const std::chrono::duration<double> took = tClock::now() - started;
  return std::make_shared<const std::string>(RenderPrometheus(snapshot) + RenderScrapeMetrics(snapshot, took.count()));
}

}  // namespace halvekmon
