// A read-write lock for holds of a few instructions, in standard atomics:
// a waiter spins, then yields, and never sleeps in the kernel. Sleeping locks
// put a reader to sleep and wake it again for every brief exclusive hold,
// which costs far more than the hold itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "qxkavo/quarks/osSync.h"

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

class tBriefReadWriteLock {
 public:
  tBriefReadWriteLock() = default;
  tBriefReadWriteLock(const tBriefReadWriteLock&) = delete;
  tBriefReadWriteLock& operator=(const tBriefReadWriteLock&) = delete;

  void LockShared() {
    for (uint32_t round = 0;; ++round) {
      if ((state_.fetch_add(1, std::memory_order_acquire) & kWriter) == 0) return;
      state_.fetch_sub(1, std::memory_order_relaxed);
      while ((state_.load(std::memory_order_relaxed) & kWriter) != 0) Wait(round++);
    }
  }
  void UnlockShared() { state_.fetch_sub(1, std::memory_order_release); }

  // A writer keeps new readers out at once and waits for those inside.
  void LockExclusive() {
    uint32_t round = 0;
    while ((state_.fetch_or(kWriter, std::memory_order_acquire) & kWriter) != 0) Wait(round++);
    while ((state_.load(std::memory_order_acquire) & ~kWriter) != 0) Wait(round++);
  }
  void UnlockExclusive() { state_.fetch_and(~kWriter, std::memory_order_release); }

 private:
  static constexpr uint32_t kWriter = 0x80000000u;  // below it: the readers inside

  // Spins first, some microseconds, far longer than any hold; only a holder
  // that lost its processor makes a waiter yield (a yield on a busy machine
  // gives the processor away for a whole time slice).
  static void Wait(uint32_t round) {
    if (round >= kSpinRounds) std::this_thread::yield();
  }
  static constexpr uint32_t kSpinRounds = 4096;

  std::atomic<uint32_t> state_{0};
};

using tBriefSharedHold =
    tScopedHold<tBriefReadWriteLock, &tBriefReadWriteLock::LockShared, &tBriefReadWriteLock::UnlockShared>;
using tBriefExclusiveHold =
    tScopedHold<tBriefReadWriteLock, &tBriefReadWriteLock::LockExclusive, &tBriefReadWriteLock::UnlockExclusive>;

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
