// Counters that many threads change at once without sharing a cache line.
// Each thread counts in the shard it is given the first time it counts, so
// threads running side by side write only lines of their own. Only code that
// needs the total (a writer waiting for readers to leave, or the last holder
// of an object) looks at every shard.
#pragma once

#include <atomic>
#include <cstdint>

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

constexpr uint32_t kThreadShardCount = 32;

// The calling thread's shard, handed out in turn, so that up to
// kThreadShardCount threads that start one after another get one each. More
// threads share shards, which costs speed, never correctness.
inline uint32_t ThisThreadShard() {
  static std::atomic<uint32_t> nextShard{0};
  thread_local const uint32_t shard = nextShard.fetch_add(1, std::memory_order_relaxed) % kThreadShardCount;
  return shard;
}

class tShardedCounts {
 public:
  tShardedCounts() = default;
  tShardedCounts(const tShardedCounts&) = delete;
  tShardedCounts& operator=(const tShardedCounts&) = delete;

  std::atomic<uint32_t>& operator[](uint32_t shard) { return shards_[shard].count; }

  bool AllZero() const {
    for (const tShard& shard : shards_) {
      if (shard.count.load(std::memory_order_seq_cst) != 0) return false;
    }
    return true;
  }

 private:
  // The owner may be allocated without over-alignment, so each count is
  // padded to a cache line's length on both sides instead of aligned.
  static constexpr unsigned kLineSize = 64;
  struct tShard {
    std::atomic<uint32_t> count{0};
    [[maybe_unused]] char padding[kLineSize - sizeof(std::atomic<uint32_t>)];
  };
  [[maybe_unused]] char leadingPadding_[kLineSize];
  tShard shards_[kThreadShardCount];
  [[maybe_unused]] char trailingPadding_[kLineSize];
};

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
