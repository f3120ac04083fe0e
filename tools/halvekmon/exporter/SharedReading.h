// The exporter's readings. Each scrape reads every part at the same time
// within its deadline; scrapes take turns at the reading (ScrapeTurns.h), so
// that the buses are never read twice at once. Sessions stay open from one
// reading to the next, and the parts' state carries over between them
// (LiveSystem.h).
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include <mutex>

#include "tools/halvekmon/exporter/ReadingHistory.h"
#include "tools/halvekmon/exporter/ScrapeTurns.h"
#include "tools/halvekmon/reading/LiveSystem.h"

namespace halvekmon {

class tSharedReading {
 public:
  using tClock = std::chrono::steady_clock;

  tSharedReading(tLiveSystem& system, const std::atomic<bool>& interrupted);

  // The exposition of a reading that was in flight when the request arrived
  // or began after it, read by `deadline`. Null, with `problem`, when the
  // reading failed.
  std::shared_ptr<const std::string> Scrape(tClock::time_point arrived, tClock::time_point deadline,
                                            std::string& problem);

  // The snapshot of the last reading, or null before the first; the status
  // page shows it, so that a page view never reads the buses itself.
  std::shared_ptr<const tSnapshot> Latest() const;
  // When the last reading began, or the clock's zero before the first.
  tClock::time_point LastReadAt() const;
  // Every reading's last hour, from the readings taken so far.
  const tReadingHistory& History() const { return history_; }

  // True when no part's thread is inside the library.
  bool AllIdle() const { return system_.AllIdle(); }

 private:
  std::shared_ptr<const std::string> Read(tClock::time_point deadline);

  tLiveSystem& system_;
  const std::atomic<bool>& interrupted_;
  tScrapeTurns turns_;
  tReadingHistory history_;
  mutable std::mutex latestMutex_;
  std::shared_ptr<const tSnapshot> latest_;
  tClock::time_point lastReadAt_{};
};

}  // namespace halvekmon
