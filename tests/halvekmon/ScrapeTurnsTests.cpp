// Scrapes taking turns at one reading, with readings that the test makes:
// which scrapes share a reading, which read afresh, within which deadline,
// and what a reading that throws leaves behind.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <new>
#include <thread>
#include <vector>

#include "tools/halvekmon/exporter/ScrapeTurns.h"

namespace halvekmon {
namespace {

using tClock = tScrapeTurns::tClock;
using namespace std::chrono_literals;

// A reading that counts its calls and says which call made its text.
struct tCountedRead {
  std::atomic<int> calls{0};
  tClock::time_point lastDeadline;
  tScrapeTurns::tRead Function() {
    return [this](tClock::time_point deadline) {
      lastDeadline = deadline;
      return std::make_shared<const std::string>("reading " + std::to_string(++calls));
    };
  }
};

tScrapeTurns::tText Scrape(tScrapeTurns& turns, tClock::time_point arrived, const tScrapeTurns::tRead& read,
                           tClock::time_point deadline = tClock::now() + 10s) {
  std::string problem;
  tScrapeTurns::tText text = turns.Scrape(arrived, deadline, read, problem);
  EXPECT_TRUE(text) << problem;
  return text;
}

TEST(ScrapeTurns, AScrapeGetsTheLastReadingOnlyIfItEndedAfterTheRequestArrived) {
  tScrapeTurns turns;
  tCountedRead read;
  const auto before = tClock::now();
  EXPECT_EQ(*Scrape(turns, before, read.Function()), "reading 1");
  // Arrived while that reading was in flight (or before it began): shared.
  EXPECT_EQ(*Scrape(turns, before, read.Function()), "reading 1");
  // Arrived after it ended: a reading of its own.
  EXPECT_EQ(*Scrape(turns, tClock::now(), read.Function()), "reading 2");
  EXPECT_EQ(read.calls, 2);
}

TEST(ScrapeTurns, AReadingThatThrowsEndsItsOwnScrapeAloneAndTheNextReadsWithinItsOwnDeadline) {
  // Shared with the thread below, which may outlive the test if it fails.
  struct tShared {
    tScrapeTurns turns;
    tCountedRead read;
    std::promise<std::string> answer;
  };
  auto shared = std::make_shared<tShared>();
  const auto arrived = tClock::now();
  std::string problem;
  const auto failing = [](tClock::time_point) -> tScrapeTurns::tText { throw std::bad_alloc(); };
  EXPECT_EQ(shared->turns.Scrape(arrived, arrived + 10s, failing, problem), nullptr);
  EXPECT_EQ(problem, std::bad_alloc().what());

  // This scrape arrived before the failed reading ended, so it would have
  // shared it: it reads itself, and by its own deadline, which counts from
  // its arrival. On a thread, so that a turn never given back fails the
  // test rather than hanging it.
  const auto deadline = arrived + 3s;
  auto answered = shared->answer.get_future();
  std::thread([shared, arrived, deadline] {
    std::string ignored;
    const auto text = shared->turns.Scrape(arrived, deadline, shared->read.Function(), ignored);
    shared->answer.set_value(text ? *text : "");
  }).detach();
  ASSERT_EQ(answered.wait_for(10s), std::future_status::ready) << "the failed reading kept its turn";
  EXPECT_EQ(answered.get(), "reading 1");
  EXPECT_EQ(shared->read.lastDeadline, deadline);
}

// Threads that all arrived before a slow reading began get that one
// reading, whenever each of them comes to wait for it.
TEST(ScrapeTurns, ScrapesThatArriveTogetherShareOneReading) {
  tScrapeTurns turns;
  std::atomic<int> calls{0};
  std::atomic<int> atOnce{0};
  std::atomic<int> mostAtOnce{0};
  const auto read = [&](tClock::time_point) {
    mostAtOnce = std::max(mostAtOnce.load(), ++atOnce);
    std::this_thread::sleep_for(50ms);
    --atOnce;
    return std::make_shared<const std::string>("reading " + std::to_string(++calls));
  };
  const auto arrived = tClock::now();
  std::vector<std::thread> threads;
  std::vector<std::string> texts(16);
  for (size_t i = 0; i < texts.size(); ++i) {
    threads.emplace_back([&, i] { texts[i] = *Scrape(turns, arrived, read); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& text : texts) EXPECT_EQ(text, "reading 1");
  EXPECT_EQ(calls, 1);

  // Scrapes that each arrive afresh read one after another, never two at once.
  threads.clear();
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { Scrape(turns, tClock::now(), read); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mostAtOnce, 1);
}

}  // namespace
}  // namespace halvekmon
