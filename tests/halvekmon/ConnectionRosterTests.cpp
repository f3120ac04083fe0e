// The exporter's connections at their limit: which one is closed to make
// room for a new one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/halvekmon/exporter/ConnectionRoster.h"

namespace halvekmon {
namespace {

struct tFakeConnection : tConnectionRoster::tMember {
  tFakeConnection(std::string itsName, std::vector<std::string>& closedOnes) : name(std::move(itsName)), closed(closedOnes) {}
  void CloseNow() override { closed.push_back(name); }
  std::string name;
  std::vector<std::string>& closed;
};

class ConnectionRosterTest : public ::testing::Test {
 protected:
  // Joins a connection that then waits for its request.
  tFakeConnection& Waiting(const std::string& name) {
    connections_.push_back(std::make_unique<tFakeConnection>(name, closed_));
    roster_.Join(*connections_.back());
    roster_.Waiting(*connections_.back());
    return *connections_.back();
  }

  tConnectionRoster roster_{3};
  std::vector<std::string> closed_;
  std::vector<std::unique_ptr<tFakeConnection>> connections_;
};

TEST_F(ConnectionRosterTest, BelowTheLimitNobodyIsClosed) {
  Waiting("a");
  Waiting("b");
  EXPECT_TRUE(roster_.MakeRoom());
  EXPECT_TRUE(closed_.empty());
  EXPECT_EQ(roster_.Count(), 2u);
}

TEST_F(ConnectionRosterTest, AtTheLimitTheLongestIdleMakesRoom) {
  tFakeConnection& a = Waiting("a");
  tFakeConnection& b = Waiting("b");
  tFakeConnection& c = Waiting("c");
  // a was answered and waits again: b is now idle longest.
  roster_.Busy(a);
  roster_.Waiting(a);
  EXPECT_TRUE(roster_.MakeRoom());
  EXPECT_EQ(closed_, std::vector<std::string>{"b"});
  EXPECT_EQ(roster_.Count(), 2u);
  // b has left already: its own leaving later changes nothing.
  roster_.Leave(b);
  EXPECT_EQ(roster_.Count(), 2u);

  // A connection that closes goes first; one being answered never goes.
  tFakeConnection& d = Waiting("d");
  roster_.Busy(c);
  roster_.Closing(d);
  EXPECT_TRUE(roster_.MakeRoom());
  Waiting("e");
  EXPECT_TRUE(roster_.MakeRoom());
  EXPECT_EQ(closed_, (std::vector<std::string>{"b", "d", "a"}));
  EXPECT_EQ(roster_.Count(), 2u);
}

TEST_F(ConnectionRosterTest, WhenEveryConnectionIsBeingAnsweredThereIsNoRoom) {
  for (const char* name : {"a", "b", "c"}) roster_.Busy(Waiting(name));
  EXPECT_FALSE(roster_.MakeRoom());
  EXPECT_FALSE(roster_.CloseLongestIdle());
  EXPECT_TRUE(closed_.empty());
  EXPECT_EQ(roster_.Count(), 3u);
}

}  // namespace
}  // namespace halvekmon
