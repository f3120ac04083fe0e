// Reads every part at the same time, one thread per part, so that a slow or
// failing part holds up no other; the Cypress-managed chassis take turns at
// the SMBus library that they share (see BusTurn.h). Each thread keeps its part's session open
// from one refresh to the next and closes it when the monitor ends, or when
// the part is lost (see PartHealth.h), to open it afresh next time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/halvekmon/reading/BusTurn.h"
#include "tools/halvekmon/reading/Snapshot.h"

namespace halvekmon {

struct tPartRequest {
  std::string resource;
  uint32_t openOptions = 0;
  bool named = false;  // given on the command line
};

// Turns pay where a reading is many quick calls, as on the simulator, where
// a chassis reads in well under a millisecond. A reading that takes longer
// than this is waiting on its hardware (on a real bus a transaction takes
// about half a millisecond), and a chassis on a system-module plug-in of its
// own, which the SMBus library's lock does not hold up, is then better off
// reading beside it.
inline constexpr std::chrono::milliseconds kLongestBusTurn(10);

class tPartMonitor {
 public:
  explicit tPartMonitor(const std::vector<tPartRequest>& requests);
  ~tPartMonitor();
  tPartMonitor(const tPartMonitor&) = delete;
  tPartMonitor& operator=(const tPartMonitor&) = delete;

  // Reads one more part from the next refresh on, on a thread of its own.
  void Add(const tPartRequest& request);

  // Reads every part once more and returns the parts in the order they were
  // asked for. A part that has not answered within `timeout` (or when
  // `interrupted` is set) is returned as not answered; its thread carries on.
  std::vector<tPart> Refresh(std::chrono::milliseconds timeout, const std::atomic<bool>& interrupted);

  // True when no part's thread is inside the library any more, so that the
  // monitor can end in order.
  bool AllIdle() const;

 private:
  struct tWorker;
  void Work(tWorker& worker);

  mutable std::mutex mutex_;
  std::condition_variable workToDo_;
  std::condition_variable workDone_;
  uint64_t cycle_ = 0;
  bool stopping_ = false;
  std::vector<std::unique_ptr<tWorker>> workers_;
  tBusTurn busTurn_{kLongestBusTurn};
};

}  // namespace halvekmon
