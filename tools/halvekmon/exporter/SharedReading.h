// The exporter's readings. Each scrape reads every part at the same time
// within its deadline; a scrape that arrives while a reading is in flight
// waits for that one and shares it, so that the buses are never read twice
// at once. Sessions stay open from one reading to the next.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/halvekmon/reading/LiveSystem.h"

namespace halvekmon {

class tSharedReading {
 public:
  tSharedReading(tLiveSystem& system, const std::atomic<bool>& interrupted);

  // The exposition of a reading that had not begun before this call, or of
  // the one in flight at the time.
  std::shared_ptr<const std::string> Scrape(std::chrono::milliseconds deadline);

  // True when no part's thread is inside the library.
  bool AllIdle() const { return system_.AllIdle(); }

 private:
  std::shared_ptr<const std::string> Read(std::chrono::milliseconds deadline);

  tLiveSystem& system_;
  const std::atomic<bool>& interrupted_;

  std::mutex mutex_;
  std::condition_variable done_;
  bool inFlight_ = false;
  uint64_t generation_ = 0;
  std::shared_ptr<const std::string> latest_;
};

}  // namespace halvekmon
