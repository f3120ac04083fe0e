#include "tools/halvekmon/exporter/SharedReading.h"

#include <utility>

#include "tools/halvekmon/output/Output.h"

namespace halvekmon {

tSharedReading::tSharedReading(tLiveSystem& system, const std::atomic<bool>& interrupted)
    : system_(system), interrupted_(interrupted) {}

std::shared_ptr<const std::string> tSharedReading::Scrape(std::chrono::milliseconds deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (inFlight_) {
    const uint64_t awaited = generation_ + 1;
    done_.wait(lock, [&] { return generation_ >= awaited; });
    return latest_;
  }
  inFlight_ = true;
  lock.unlock();
  std::shared_ptr<const std::string> text = Read(deadline);
  lock.lock();
  latest_ = text;
  ++generation_;
  inFlight_ = false;
  done_.notify_all();
  return text;
}

std::shared_ptr<const std::string> tSharedReading::Read(std::chrono::milliseconds deadline) {
  const auto started = std::chrono::steady_clock::now();
  const tSnapshot snapshot = system_.Pass(deadline, interrupted_);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  return std::make_shared<const std::string>(RenderPrometheus(snapshot) + RenderScrapeMetrics(snapshot, took.count()));
}

}  // namespace halvekmon
