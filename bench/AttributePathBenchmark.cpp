// The attribute path: an exported getter on a test device against a direct
// call of the same device operation, on one thread and on several threads
// sharing one session. The session lookup holds the manager's lock only for
// the lookup and the reference it takes, so readings on different threads do
// not queue behind each other.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "qxhalvek.h"
#include "source/cDeviceManager.h"
#include "tests/foundation/TestDeviceTypes.h"
#include "tests/support/TestEnvironment.h"

namespace {

uint32_t gSession = 0;

void ExportedGetter(benchmark::State& state, uint32_t attribute) {
  uint32_t value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(QxHalvek_GetIndexedAttributeU32(gSession, attribute, 1, &value));
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}

void DirectDeviceCall(benchmark::State& state, uint32_t attribute) {
  nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
  // One device call held for the whole run keeps the device alive.
  const nQXHALVEK100::cDeviceManager::tDeviceCall held =
      nQXHALVEK100::cDeviceManager::Instance().BeginDeviceCall(gSession, status);
  nQXHALVEK100::iDevice* device = held.Device();
  uint32_t value = 0;
  for (auto _ : state) {
    nQXHALVEK100::tStatus call = nQXHALVEK100::FreshStatus();
    device->GetU32(attribute, 1, &value, call);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}

int ThreadCount() { return static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency()))); }

}  // namespace

int main(int argc, char** argv) {
  qxtest::SimulatedSystem system("{}");
  if (QxHalvek_OpenSession("TESTBENCH", &gSession) != 0) {
    std::fputs("cannot open the benchmark session (is the simulated configuration library built?)\n", stderr);
    return 1;
  }
  // A device operation of about 2.8 us, and a cheap one of about 100 ns, so
  // that the cost of the session lookup and its lock shows.
  const struct {
    const char* suffix;
    uint32_t attribute;
  } operations[] = {{"", qxtest::kTestWork}, {"Cheap", qxtest::kTestCheapWork}};
  for (const auto& operation : operations) {
    const std::string suffix = operation.suffix;
    const uint32_t attribute = operation.attribute;
    benchmark::RegisterBenchmark(("DirectDeviceCall" + suffix).c_str(), DirectDeviceCall, attribute)
        ->Threads(1)
        ->Threads(ThreadCount())
        ->UseRealTime();
    benchmark::RegisterBenchmark(("ExportedGetter" + suffix).c_str(), ExportedGetter, attribute)
        ->Threads(1)
        ->Threads(ThreadCount())
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  QxHalvek_CloseSession(gSession);
  return 0;
}
