// The parts whose readings go through the one SMBus library take turns at
// reading. The library lets one bus transaction through at a time for the
// whole process; left to themselves, a hundred part threads hand that lock
// to one another at every transaction, and the handing over, a wake-up on
// another processor each time, costs many times the reading itself. Taking
// turns a whole reading at a time hands it over once a part instead.
//
// A turn never makes a slow part hold up the others for long: once a part
// has held the turn for longer than the longest turn (its bus answers
// slowly, or not at all), the parts waiting go ahead beside it, as if there
// were no turns, and so does every part that comes while it still holds it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace halvekmon {

class tBusTurn {
 public:
  // A turn held; it ends when this goes. A part that went ahead beside a
  // slow one holds nothing.
  class tHold {
   public:
    tHold(tHold&& other) noexcept;
    tHold& operator=(tHold&&) = delete;
    tHold(const tHold&) = delete;
    ~tHold();
    bool Owns() const { return turn_ != nullptr; }

   private:
    friend class tBusTurn;
    explicit tHold(tBusTurn* turn) : turn_(turn) {}
    tBusTurn* turn_;
  };

  explicit tBusTurn(std::chrono::milliseconds longestTurn);

  // Waits for the turn; returns at once, holding nothing, while a part has
  // held it for longer than the longest turn.
  tHold Take();

 private:
  void Release();

  const std::chrono::milliseconds longestTurn_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  std::chrono::steady_clock::time_point heldSince_{};
};

}  // namespace halvekmon
