// The last hour of every reading, kept in memory from the exporter's own
// passes for the status page's charts. Each reading has a ring of fixed size,
// one slot per step of time, so that the memory is bounded whatever the rate of
// scrapes: passes that fall within one step share its slot, and the slot keeps
// the worst status seen in it, so that a fan that stopped for a moment still
// shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tools/halvekmon/reading/Snapshot.h"

namespace halvekmon {

class tReadingHistory {
 public:
  struct tSample {
    int64_t unixSeconds = 0;  // the start of the sample's step
    double value = 0;         // NaN when the reading could not be read
    int severity = 0;         // as ReadingSeverity: 0 ok, 1 warning or unreadable, 2 out of limits or fan stopped
  };

  static constexpr std::chrono::seconds kSpan{3600};
  static constexpr std::chrono::seconds kStep{10};
  static constexpr size_t kSlots = kSpan / kStep;

  // Adds one sample of every reading of every part that was read.
  void Add(const tSnapshot& snapshot);

  // The samples of one reading (by its unique name within the part), oldest
  // first; empty when there are none.
  std::vector<tSample> Of(const std::string& resource, const std::string& name) const;

  // The bytes the rings take, for the README's figure and its benchmark.
  size_t MemoryBytes() const;

 private:
  // Kept small: a system of ten chassis holds a few hundred rings.
  struct tSlot {
    uint32_t step = 0;  // unix seconds / kStep
    float value = 0;
    int8_t severity = 0;
  };
  struct tRing {
    std::vector<tSlot> slots;  // at most kSlots, oldest at `next` once full
    size_t next = 0;
    void Put(const tSlot& slot);
    const tSlot* Last() const;
  };

  void Forget(uint32_t oldestStep);

  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, tRing> rings_;
};

}  // namespace halvekmon
