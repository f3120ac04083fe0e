// The status page's history: what the last hour of every reading costs for a
// system of ten chassis beside the controller, kept at the exporter's passes.
// The memory the rings take is the figure the README gives; the time is one
// pass's addition to it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "tools/halvekmon/exporter/ReadingHistory.h"
#include "tools/halvekmon/reading/Snapshot.h"

namespace {

using halvekmon::eGroup;
using halvekmon::tPart;
using halvekmon::tReading;
using halvekmon::tReadingHistory;
using halvekmon::tSnapshot;

tReading Reading(eGroup group, uint32_t index, const std::string& name, double value) {
  tReading reading;
  reading.group = group;
  reading.index = index;
  reading.name = name;
  reading.value.value = value;
  return reading;
}

// The controller of the demo system (15 processors) and ten chassis of the
// Stellaris kind: four rails, three temperatures and three fans each.
tSnapshot TenChassisSystem() {
  tSnapshot snapshot;
  tPart controller;
  controller.resource = "LOCALHOST";
  controller.opened = true;
  controller.readings.push_back(Reading(eGroup::kTemperature, 0, "Controller", 45.0));
  for (uint32_t cpu = 0; cpu < 15; ++cpu) controller.readings.push_back(Reading(eGroup::kLoad, cpu, "cpu" + std::to_string(cpu), 10));
  controller.readings.push_back(Reading(eGroup::kLoad, 15, "total", 10));
  for (const char* memory : {"total visible", "free physical", "total virtual", "free virtual"}) {
    controller.readings.push_back(Reading(eGroup::kMemory, 0, memory, 1e10));
  }
  snapshot.parts.push_back(controller);
  for (int chassis = 1; chassis <= 10; ++chassis) {
    tPart part;
    part.resource = "PXIChassis" + std::to_string(chassis);
    part.opened = true;
    for (uint32_t i = 0; i < 4; ++i) part.readings.push_back(Reading(eGroup::kRail, i, "Volt " + std::to_string(i + 1), 12));
    for (uint32_t i = 0; i < 3; ++i) part.readings.push_back(Reading(eGroup::kTemperature, i, "Temp " + std::to_string(i + 1), 30));
    for (uint32_t i = 0; i < 3; ++i) part.readings.push_back(Reading(eGroup::kFan, i, "Fan " + std::to_string(i + 1), 2400));
    snapshot.parts.push_back(part);
  }
  return snapshot;
}

// An hour and more of passes every 5 s (two a step), so that every ring is
// full; then each iteration adds one pass more.
void HistoryOfTenChassis(benchmark::State& state) {
  tSnapshot snapshot = TenChassisSystem();
  tReadingHistory history;
  auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1800000000));
  const auto pass = [&] {
    snapshot.takenAt = at;
    history.Add(snapshot);
    at += std::chrono::seconds(5);
  };
  for (int i = 0; i < 2 * static_cast<int>(tReadingHistory::kSlots) + 10; ++i) pass();
  for (auto _ : state) pass();
  size_t readings = 0;
  for (const tPart& part : snapshot.parts) readings += part.readings.size();
  state.counters["history_bytes"] = static_cast<double>(history.MemoryBytes());
  state.counters["readings"] = static_cast<double>(readings);
}
BENCHMARK(HistoryOfTenChassis);

}  // namespace

BENCHMARK_MAIN();
