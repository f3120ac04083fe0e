/*
 * Guards one flag with a mutex and a condition variable; destroying a hold that owns the turn
 * releases it.
 */
#include "tools/halvekmon/reading/BusTurn.h"

namespace halvekmon {

tBusTurn::tBusTurn(std::chrono::milliseconds longestTurn) : longestTurn_(longestTurn) {}

tBusTurn::tHold tBusTurn::Take() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (held_) {
    // Worked out anew on each round, as another part may have taken the turn during the wait.
    const auto overdue = heldSince_ + longestTurn_;
    if (std::chrono::steady_clock::now() >= overdue) return tHold(nullptr);
    released_.wait_until(lock, overdue);
  }
  held_ = true;
  heldSince_ = std::chrono::steady_clock::now();
  return tHold(this);
}

void tBusTurn::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
  }
  released_.notify_one();
}

// Clearing the source keeps the turn from being released twice.
tBusTurn::tHold::tHold(tHold&& other) noexcept : turn_(other.turn_) { other.turn_ = nullptr; }

tBusTurn::tHold::~tHold() {
  if (turn_ != nullptr) turn_->Release();
}

}  // namespace halvekmon
