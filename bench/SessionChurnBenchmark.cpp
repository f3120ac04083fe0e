// Readings of a held chassis session on several threads while other threads
// open and close another session of the same chassis (with open option 0x40,
// so that every open makes a device of its own). The goal: beside the churn
// the readings keep at least half of their rate without it, and no reading
// takes 10 ms or more, since a reading never waits for another session's open
// or close.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "qxhalvek.h"
#include "tests/support/TestDemoSystem.h"

namespace {

constexpr char kChassis[] = "PXIChassis1";

uint32_t gHeldSession = 0;
std::atomic<bool> gChurning{false};
std::atomic<uint64_t> gChurnRounds{0};
std::atomic<int64_t> gSlowestReadNs{0};

bool OpenAndClose() {
  uint32_t handle = 0;
  const int32_t code = QxHalvek_OpenSession_Advanced(kChassis, QXHALVEK_OPEN_SKIP_MONITORING_OPTION, &handle);
  QxHalvek_CloseSession(handle);
  return code == 0;
}

void Churn() {
  while (gChurning.load(std::memory_order_relaxed)) {
    OpenAndClose();
    gChurnRounds.fetch_add(1, std::memory_order_relaxed);
  }
}

bool ReadModel() {
  char model[256];
  uint32_t size = sizeof model;
  return QxHalvek_GetAttributeSTR(gHeldSession, QXHALVEK_ATTR_MODEL, model, &size) == 0;
}

void NoteSlowest(int64_t nanoseconds) {
  int64_t seen = gSlowestReadNs.load(std::memory_order_relaxed);
  while (nanoseconds > seen && !gSlowestReadNs.compare_exchange_weak(seen, nanoseconds, std::memory_order_relaxed)) {
  }
}

// Argument: the number of threads that open and close the other session.
// Counters: items_per_second (readings of all threads), slowest_read_ms (of
// any thread) and churn_rounds (opens and closes done meanwhile).
void ReadBesideChurn(benchmark::State& state) {
  std::vector<std::thread> churners;
  if (state.thread_index() == 0) {
    gSlowestReadNs = 0;
    gChurnRounds = 0;
    gChurning = true;
    for (int64_t i = 0; i < state.range(0); ++i) churners.emplace_back(Churn);
  }
  int64_t slowest = 0;
  bool failed = false;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!ReadModel()) failed = true;
    const int64_t took =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    if (took > slowest) {
      slowest = took;
      NoteSlowest(took);
    }
  }
  state.SetItemsProcessed(state.iterations());
  if (failed) state.SkipWithError("a reading failed");
  if (state.thread_index() == 0) {
    gChurning = false;
    for (auto& churner : churners) churner.join();
    state.counters["slowest_read_ms"] = static_cast<double>(gSlowestReadNs.load()) / 1e6;
    state.counters["churn_rounds"] = static_cast<double>(gChurnRounds.load());
  }
}

}  // namespace

int main(int argc, char** argv) {
  qxtest::DemoSystem demo;
  if (QxHalvek_OpenSession(kChassis, &gHeldSession) != 0 || !ReadModel() || !OpenAndClose()) {
    std::fputs("cannot open the demo chassis (is the simulator built?)\n", stderr);
    return 1;
  }
  benchmark::RegisterBenchmark("ReadBesideChurn", ReadBesideChurn)
      ->ArgName("churners")
      ->Arg(0)
      ->Arg(1)
      ->Arg(2)
      ->Threads(2)
      ->Threads(4)
      ->MinTime(1.0)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  QxHalvek_CloseSession(gHeldSession);
  return 0;
}
