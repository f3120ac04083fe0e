#include "tools/halvekmon/exporter/ReadingHistory.h"

#include <cmath>
#include <limits>

#include "tools/halvekmon/reading/Assessment.h"

namespace halvekmon {

constexpr std::chrono::seconds tReadingHistory::kSpan;
constexpr std::chrono::seconds tReadingHistory::kStep;
constexpr size_t tReadingHistory::kSlots;

void tReadingHistory::tRing::Put(const tSlot& slot) {
  tSlot* last = slots.empty() ? nullptr : &slots[(next + slots.size() - 1) % slots.size()];
  if (last != nullptr && last->step == slot.step) {
    // A later pass within the same step: the worse status stays.
    if (slot.severity >= last->severity) *last = slot;
    return;
  }
  if (slots.size() < kSlots) {
    // The whole ring at once, so that its memory is what the README says.
    if (slots.empty()) slots.reserve(kSlots);
    slots.push_back(slot);
    next = 0;
    return;
  }
  slots[next] = slot;
  next = (next + 1) % slots.size();
}

const tReadingHistory::tSlot* tReadingHistory::tRing::Last() const {
  return slots.empty() ? nullptr : &slots[(next + slots.size() - 1) % slots.size()];
}

void tReadingHistory::Add(const tSnapshot& snapshot) {
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(snapshot.takenAt.time_since_epoch()).count();
  if (now < 0) return;
  const uint32_t step = static_cast<uint32_t>(now / kStep.count());
  std::lock_guard<std::mutex> lock(mutex_);
  for (const tPart& part : snapshot.parts) {
    if (!part.opened || !part.answered) continue;
    const std::vector<std::string> names = UniqueReadingNames(part);
    for (size_t i = 0; i < part.readings.size(); ++i) {
      const tReading& reading = part.readings[i];
      tSlot slot;
      slot.step = step;
      slot.value = reading.value.Ok() ? static_cast<float>(*reading.value.value) : std::numeric_limits<float>::quiet_NaN();
      slot.severity = static_cast<int8_t>(ReadingSeverity(reading));
      rings_[{part.resource, names[i]}].Put(slot);
    }
  }
  Forget(step >= kSlots ? step - static_cast<uint32_t>(kSlots) + 1 : 0);
}

// A reading whose part is gone, or that no longer exists, leaves the history
// once its last sample is older than the span.
void tReadingHistory::Forget(uint32_t oldestStep) {
  for (auto it = rings_.begin(); it != rings_.end();) {
    const tSlot* last = it->second.Last();
    it = last == nullptr || last->step < oldestStep ? rings_.erase(it) : std::next(it);
  }
}

std::vector<tReadingHistory::tSample> tReadingHistory::Of(const std::string& resource, const std::string& name) const {
  std::vector<tSample> samples;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = rings_.find({resource, name});
  if (found == rings_.end()) return samples;
  const tRing& ring = found->second;
  samples.reserve(ring.slots.size());
  for (size_t i = 0; i < ring.slots.size(); ++i) {
    const tSlot& slot = ring.slots[(ring.next + i) % ring.slots.size()];
    samples.push_back({static_cast<int64_t>(slot.step) * kStep.count(), static_cast<double>(slot.value), slot.severity});
  }
  return samples;
}

size_t tReadingHistory::MemoryBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t bytes = 0;
  for (const auto& [key, ring] : rings_) {
    // The map's node: its key's two strings and the ring's own fields.
    bytes += sizeof(key) + key.first.capacity() + key.second.capacity() + sizeof(ring) + 4 * sizeof(void*);
    bytes += ring.slots.capacity() * sizeof(tSlot);
  }
  return bytes;
}

}  // namespace halvekmon
