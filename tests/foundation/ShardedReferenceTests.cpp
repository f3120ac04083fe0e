// References counted per thread: who learns that the last one went, with
// holds on one shard, on several, and taken and dropped on many threads
// while the owner publishes, withdraws and retires object after object.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "qxkavo/quarks/briefLock.h"
#include "qxkavo/quarks/shardedReference.h"

namespace nQXHALVEK100 {
namespace nQXKAVO000 {
namespace {

// Takes a hold on a thread of its own, which counts in a shard of its own
// while fewer threads than shards have counted.
uint32_t TakeOnAnotherThread(tShardedReference& reference) {
  uint32_t shard = 0;
  std::thread([&] { shard = reference.Take(); }).join();
  return shard;
}

TEST(ShardedReference, TheLastReferenceToGoIsToldSo) {
  {
    tShardedReference reference;
    EXPECT_TRUE(reference.Retire()) << "no hold: the owner's reference is the last";
  }
  {
    tShardedReference reference;
    reference.Drop(reference.Take());
    EXPECT_TRUE(reference.Retire()) << "holds dropped before the retirement";
  }
  {
    tShardedReference reference;
    const uint32_t first = reference.Take();
    const uint32_t second = reference.Take();
    EXPECT_FALSE(reference.Retire());
    EXPECT_FALSE(reference.Drop(first));
    EXPECT_TRUE(reference.Drop(second)) << "two holds on one shard";
  }
  {
    tShardedReference reference;
    const uint32_t here = reference.Take();
    const uint32_t there = TakeOnAnotherThread(reference);
    ASSERT_NE(here, there);
    EXPECT_FALSE(reference.Retire());
    EXPECT_FALSE(reference.Drop(there));
    EXPECT_TRUE(reference.Drop(here)) << "holds on two shards";
  }
}

// Once retired, an object may be gone at any moment: a debug build stops a
// hold taken after that at once.
TEST(ShardedReferenceDeathTest, NoHoldIsTakenAfterTheRetirementInADebugBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "checked in debug builds only";
#else
  tShardedReference reference;
  const uint32_t shard = reference.Take();
  ASSERT_FALSE(reference.Retire());
  EXPECT_DEATH(reference.Take(), "retired");
  EXPECT_TRUE(reference.Drop(shard));
#endif
}

// A published object, as the session table holds a device.
struct tPublished {
  tShardedReference reference;
  std::atomic<bool> alive{true};
};

void Destroy(tPublished* object, std::atomic<int>& destroyed) {
  EXPECT_TRUE(object->alive.exchange(false)) << "destroyed twice";
  destroyed.fetch_add(1);
  delete object;
}

TEST(ShardedReference, EveryObjectIsDestroyedOnceAndNeverWhileHeld) {
  constexpr int kObjects = 500;
  constexpr int kReaders = 6;
  tBriefReadWriteLock lock;
  tPublished* published = nullptr;
  std::atomic<bool> stop{false};
  std::atomic<int> destroyed{0};
  std::atomic<int> usedWhileDead{0};

  std::vector<std::thread> readers;
  for (int reader = 0; reader < kReaders; ++reader) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        tPublished* object = nullptr;
        uint32_t shard = 0;
        {
          tBriefSharedHold hold(lock);
          object = published;
          if (object != nullptr) shard = object->reference.Take();
        }
        if (object == nullptr) continue;
        if (!object->alive.load()) usedWhileDead.fetch_add(1);
        if (object->reference.Drop(shard)) Destroy(object, destroyed);
      }
    });
  }
  for (int round = 0; round < kObjects; ++round) {
    tPublished* object = new tPublished;
    {
      tBriefExclusiveHold hold(lock);
      published = object;
    }
    std::this_thread::yield();
    {
      tBriefExclusiveHold hold(lock);
      published = nullptr;
    }
    if (object->reference.Retire()) Destroy(object, destroyed);
  }
  stop.store(true);
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(destroyed.load(), kObjects);
  EXPECT_EQ(usedWhileDead.load(), 0);
}

}  // namespace
}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
