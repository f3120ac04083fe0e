// Scrapes take turns at one reading of the parts. A scrape is answered with
// a reading that was in flight when its request arrived or began after it,
// so every answer is fresh, yet scrapes that come in while a reading is in
// flight share it, also those that waited for a thread, and the buses are
// never read twice at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace halvekmon {

class tScrapeTurns {
 public:
  using tClock = std::chrono::steady_clock;
  using tText = std::shared_ptr<const std::string>;
  // Reads the parts within `deadline`; may throw.
  using tRead = std::function<tText(tClock::time_point deadline)>;

  // The text of a reading that was in flight at `arrived` or began later.
  // When none is in flight, this caller reads itself, within `deadline`.
  // Null, with `problem` saying why, when that reading failed; the next
  // scrape then reads afresh.
  tText Scrape(tClock::time_point arrived, tClock::time_point deadline, const tRead& read, std::string& problem);

 private:
  tText ReadOnce(tClock::time_point deadline, const tRead& read, std::string& problem);

  std::mutex mutex_;
  std::condition_variable done_;
  bool inFlight_ = false;
  tText latest_;
  tClock::time_point latestEnded_;
};

}  // namespace halvekmon
