#include "tools/halvekmon/exporter/ScrapeTurns.h"

#include <exception>

namespace halvekmon {

tScrapeTurns::tText tScrapeTurns::Scrape(tClock::time_point arrived, tClock::time_point deadline, const tRead& read,
                                         std::string& problem) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A reading that ended after the request arrived was in flight then, or
  // began after it.
  done_.wait(lock, [&] { return (latest_ && latestEnded_ >= arrived) || !inFlight_; });
  if (latest_ && latestEnded_ >= arrived) return latest_;
  inFlight_ = true;
  lock.unlock();
  tText text = ReadOnce(deadline, read, problem);
  lock.lock();
  inFlight_ = false;
  if (text) {
    latest_ = text;
    latestEnded_ = tClock::now();
  }
  done_.notify_all();
  return text;
}

// Whatever the reading throws (out of memory while rendering, say) ends
// this scrape alone: the turn passes on all the same.
tScrapeTurns::tText tScrapeTurns::ReadOnce(tClock::time_point deadline, const tRead& read, std::string& problem) {
  try {
    tText text = read(deadline);
    if (!text) problem = "the reading gave no text";
    return text;
  } catch (const std::exception& error) {
    problem = error.what();
  } catch (...) {
    problem = "the reading failed";
  }
  return nullptr;
}

}  // namespace halvekmon
