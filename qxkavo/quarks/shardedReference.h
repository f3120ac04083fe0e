// The references that calls on many threads take on one object, counted
// without a shared write while the object's owner holds it. The owner's own
// reference stays implicit until the owner retires it; from then on no new
// hold may be taken, and the caller that drops the last reference, the
// owner's or a call's, is told so and destroys the object.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>

#include "qxkavo/quarks/threadShards.h"

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

class tShardedReference {
 public:
  tShardedReference() = default;
  tShardedReference(const tShardedReference&) = delete;
  tShardedReference& operator=(const tShardedReference&) = delete;

  // Takes a hold on the calling thread's shard and returns the shard to drop
  // it from. Only while the owner's reference is not retired.
  uint32_t Take() {
    const uint32_t shard = ThisThreadShard();
    [[maybe_unused]] const uint32_t before = holds_[shard].fetch_add(1, std::memory_order_relaxed);
    assert((before & kRetired) == 0 && "no hold may be taken once the owner has retired its reference");
    return shard;
  }

  // Drops a hold; true when it was the last reference of all.
  bool Drop(uint32_t shard) {
    // A shard's holds only fall once the owner has retired, so the hold that
    // empties a marked shard is that shard's last; the object stays alive
    // until every shard held at the retirement has been emptied.
    if (holds_[shard].fetch_sub(1, std::memory_order_acq_rel) != (kRetired | 1u)) return false;
    return heldShards_.fetch_sub(1, std::memory_order_acq_rel) == 1;
  }

  // Drops the owner's reference; true when no hold was left.
  bool Retire() {
    // Every shard counts as held until it has been looked at, so a shard
    // emptied meanwhile cannot bring the count to 0 before the end.
    heldShards_.store(kThreadShardCount + 1, std::memory_order_relaxed);
    uint32_t emptyShards = 0;
    for (uint32_t shard = 0; shard < kThreadShardCount; ++shard) {
      if ((holds_[shard].fetch_or(kRetired, std::memory_order_acq_rel) & ~kRetired) == 0) ++emptyShards;
    }
    return heldShards_.fetch_sub(emptyShards + 1, std::memory_order_acq_rel) == emptyShards + 1;
  }

 private:
  static constexpr uint32_t kRetired = 0x80000000u;  // below it: the holds in the shard

  tShardedCounts holds_;
  std::atomic<uint32_t> heldShards_{0};  // once retired: shards still held, plus the retirement while it runs
};

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
