// A read-write lock for holds of a few instructions, in standard atomics:
// a waiter spins, then yields, and never sleeps in the kernel. Sleeping locks
// put a reader to sleep and wake it again for every brief exclusive hold,
// which costs far more than the hold itself. Readers count themselves in
// their thread's shard, so readers on many threads never write a shared
// cache line; a writer pays instead, looking at every shard.
//
// Not re-entrant in either mode. A thread must not take a shared hold while
// it already has one: once a writer waits, the second shared hold waits for
// the writer, which waits for the first, and neither ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#endif

#include "qxkavo/quarks/threadSafety.h"
#include "qxkavo/quarks/threadShards.h"

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

class QX_CAPABILITY("brief read-write lock") tBriefReadWriteLock {
 public:
  tBriefReadWriteLock() = default;
  tBriefReadWriteLock(const tBriefReadWriteLock&) = delete;
  tBriefReadWriteLock& operator=(const tBriefReadWriteLock&) = delete;

  // Returns the shard to unlock.
  uint32_t LockShared() QX_ACQUIRE_SHARED() {
    const uint32_t shard = ThisThreadShard();
    for (uint32_t round = 0;; ++round) {
      // A reader announces itself before it looks for a writer, a writer
      // before it looks for readers: one of the two always sees the other.
      readers_[shard].fetch_add(1, std::memory_order_seq_cst);
      if (!writer_.load(std::memory_order_seq_cst)) return shard;
      readers_[shard].fetch_sub(1, std::memory_order_release);
      while (writer_.load(std::memory_order_relaxed)) Wait(round++);
    }
  }
  void UnlockShared(uint32_t shard) QX_RELEASE_SHARED() { readers_[shard].fetch_sub(1, std::memory_order_release); }

  // A writer keeps new readers out at once and waits for those inside.
  void LockExclusive() QX_ACQUIRE() {
    uint32_t round = 0;
    while (writer_.exchange(true, std::memory_order_seq_cst)) Wait(round++);
    while (!readers_.AllZero()) Wait(round++);
  }
  void UnlockExclusive() QX_RELEASE() { writer_.store(false, std::memory_order_release); }

 private:
  // Spins first, some microseconds, far longer than any hold; only a holder
  // that lost its processor makes a waiter yield (a yield on a busy machine
  // gives the processor away for a whole time slice). The pause while
  // spinning tells the processor that this is a wait loop, so that it lends
  // its resources to the other thread of its core and does not mispredict
  // the loop's end.
  static void Wait(uint32_t round) {
    if (round >= kSpinRounds) {
      std::this_thread::yield();
      return;
    }
#if defined(__x86_64__) || defined(_M_X64)
    _mm_pause();
#endif
  }
  static constexpr uint32_t kSpinRounds = 4096;

  tShardedCounts readers_;
  std::atomic<bool> writer_{false};
};

class QX_SCOPED_CAPABILITY tBriefSharedHold {
 public:
  explicit tBriefSharedHold(tBriefReadWriteLock& lock) QX_ACQUIRE_SHARED(lock)
      : lock_(lock), shard_(lock.LockShared()) {}
  ~tBriefSharedHold() QX_RELEASE() { lock_.UnlockShared(shard_); }
  tBriefSharedHold(const tBriefSharedHold&) = delete;
  tBriefSharedHold& operator=(const tBriefSharedHold&) = delete;

 private:
  tBriefReadWriteLock& lock_;
  const uint32_t shard_;
};

class QX_SCOPED_CAPABILITY tBriefExclusiveHold {
 public:
  explicit tBriefExclusiveHold(tBriefReadWriteLock& lock) QX_ACQUIRE(lock) : lock_(lock) { lock_.LockExclusive(); }
  ~tBriefExclusiveHold() QX_RELEASE() { lock_.UnlockExclusive(); }
  tBriefExclusiveHold(const tBriefExclusiveHold&) = delete;
  tBriefExclusiveHold& operator=(const tBriefExclusiveHold&) = delete;

 private:
  tBriefReadWriteLock& lock_;
};

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
