// The Cypress-managed chassis take turns at the SMBus library: one reads at
// a time, the next gets the turn when it is given back, and a part that
// holds it too long (a slow bus) lets the others go ahead beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "tools/halvekmon/reading/BusTurn.h"

namespace halvekmon {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kNeverOverdue = std::chrono::hours(1);
constexpr milliseconds kBoundedWait = std::chrono::seconds(30);

TEST(BusTurn, IsHeldByOnePartAtATime) {
  tBusTurn turn(kNeverOverdue);
  std::atomic<int> holders{0};
  std::atomic<int> mostHolders{0};
  std::atomic<int> owned{0};
  std::vector<std::thread> parts;
  for (int part = 0; part < 8; ++part) {
    parts.emplace_back([&] {
      for (int reading = 0; reading < 2000; ++reading) {
        const tBusTurn::tHold hold = turn.Take();
        if (hold.Owns()) ++owned;
        const int now = ++holders;
        int most = mostHolders.load();
        while (now > most && !mostHolders.compare_exchange_weak(most, now)) {
        }
        --holders;
      }
    });
  }
  for (std::thread& part : parts) part.join();
  EXPECT_EQ(mostHolders.load(), 1);
  EXPECT_EQ(owned.load(), 8 * 2000);
}

TEST(BusTurn, PassesToTheWaitingPartWhenGivenBack) {
  tBusTurn turn(kNeverOverdue);
  std::optional<tBusTurn::tHold> first(turn.Take());
  auto second = std::async(std::launch::async, [&] { return turn.Take().Owns(); });
  EXPECT_EQ(second.wait_for(milliseconds(100)), std::future_status::timeout) << "took a turn that was held";
  first.reset();
  ASSERT_EQ(second.wait_for(kBoundedWait), std::future_status::ready);
  EXPECT_TRUE(second.get());
}

TEST(BusTurn, HeldTooLongLetsTheOthersGoAheadHoldingNothing) {
  tBusTurn turn(milliseconds(50));
  std::optional<tBusTurn::tHold> slow(turn.Take());
  ASSERT_TRUE(slow->Owns());
  auto waiting = std::async(std::launch::async, [&] { return turn.Take().Owns(); });
  ASSERT_EQ(waiting.wait_for(kBoundedWait), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
  // A part that comes while the slow one still holds it goes ahead at once.
  EXPECT_FALSE(turn.Take().Owns());
  // Going ahead gave nothing back: once the slow part does, turns are taken again.
  slow.reset();
  const tBusTurn::tHold next = turn.Take();
  EXPECT_TRUE(next.Owns());
}

}  // namespace
}  // namespace halvekmon
