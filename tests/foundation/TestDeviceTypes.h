// Device types that only the foundation tests link. They claim names before
// the library's own types (priorities below 100):
//   "TEST..."      a test device whose resource name is the name as opened,
//                  upper-cased, unless it ends in "#LOWER" (then lower-cased);
//                  "TESTGATE..." runs gGateHook in its create function and in
//                  its destructor
//   "WARN..."      a device whose create function also records a warning
//   "NULL..."      declined by returning null without an error
//   "FAIL..."      refused with -25000, which ends the probe
//   "SHADOWED..."  claimed by the first of two types of equal priority only
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <string>

#include "source/iDevice.h"

namespace qxtest {

// Counts of the test devices alive and created, for lifetime checks.
extern std::atomic<int> gLiveTestDevices;
extern std::atomic<int> gShadowedTypeCalls;

// Attribute identifiers the test device answers.
constexpr uint32_t kTestU32 = 0x7001;         // GetU32: 42 + index
constexpr uint32_t kTestWarningU32 = 0x7002;  // GetU32: writes 7 and records warning 24900
constexpr uint32_t kTestText = 0x7003;        // GetSTR: index characters 'a'..; index 0xFFFF: error -25001
constexpr uint32_t kTestBlocking = 0x7004;    // GetU32: runs gBlockingHook, then writes 99
constexpr uint32_t kTestWork = 0x7005;        // GetU32: a fixed amount of computation (benchmarks)
constexpr uint32_t kTestSetU32 = 0x7006;      // SetU32: stores the value; GetU32 of it reads it back
constexpr uint32_t kTestCheapWork = 0x7007;   // GetU32: about a thirtieth of kTestWork (benchmarks)

// Runs inside a kTestBlocking read, on the reading thread.
extern std::function<void()> gBlockingHook;

// Where a "TESTGATE..." device is held up: inside the open that creates it or
// inside the close that destroys it.
enum class tGateStep { kCreate, kDestroy };
extern std::function<void(tGateStep)> gGateHook;

// Holds one thread up inside a hook until the test lets it go on: the hook
// calls Hold once, the test waits for that with WaitUntilHeld and ends the
// hold with Release.
class tHoldUp {
 public:
  void Hold() {
    held_.set_value();
    released_.wait();
  }
  void WaitUntilHeld() { held_.get_future().wait(); }
  void Release() { release_.set_value(); }

 private:
  std::promise<void> held_;
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
};

}  // namespace qxtest
