// The heap that 1,000 open sessions on 1,000 chassis take: Stellaris-managed
// chassis reached over the network, each at an address of its own. The heap
// in use (glibc's mallinfo2) is compared before and after the opens, after
// one open and close have loaded the libraries, the system model and the
// description database. Reports heap_MB per repetition.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qxhalvek.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestRegistry.h"

namespace {

constexpr int kChassis = 1000;

std::string Address(int i) { return "10.0." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250); }

// kChassis management controllers of the demo's kind, each with three
// sensors, four rails and three fans.
std::string SystemModel() {
  std::string model = R"({"components": [], "smbus": {"buses": []}, "pxisa": {}, "cmc": [)";
  for (int i = 0; i < kChassis; ++i) {
    model += std::string(i == 0 ? "" : ",") + R"({"addresses": [")" + Address(i) + R"("], "attributes": {
      "0x20000000": 3, "0x10100001": ["Intake", "Exhaust", "Power Supply"], "0x40100002": [27.5, 38.0, 41.0],
      "0x40100005": [45.0, 55.0, 60.0], "0x40100006": [0.0, 0.0, 0.0], "0x20400100": 4,
      "0x10500101": ["+12V", "-12V", "+5V", "+3.3V"], "0x40500102": [12.02, -12.03, 5.01, 3.29],
      "0x40500109": [12.0, -12.0, 5.0, 3.3], "0x40500105": [12.6, -11.4, 5.25, 3.465],
      "0x40500106": [11.4, -12.6, 4.75, 3.135], "0x20000200": 3, "0x10100201": ["Fan 1", "Fan 2", "Fan 3"],
      "0x20100202": [2200, 2150, 2250], "0x20000211": [0, 0, 0], "0x20100204": [3000, 3000, 3000],
      "0x20100205": 5000, "0x20100206": 1000, "0x20100217": [0, 0, 0], "0x10400502": "PXIe-1095",
      "0x10400507": "SN )" + std::to_string(i) + R"(", "0x10400700": "CMC firmware 2.4.1"}})";
  }
  return model + "]}";
}

struct tManyChassis {
  tManyChassis() {
    const std::string root = QXHALVEK_SOURCE_DIR;
    qxtest::WriteTextFile(folder.File("system.json"), SystemModel());
    setenv("QXSIM_SYSTEM", folder.File("system.json").c_str(), 1);
    qxtest::UseRegistryText(folder.File("registry.reg"),
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quovix\\QX-KESTRA\\CurrentVersion]\n"
                            "\"Path\"=\"" + qxtest::RegistryFolderText(root + "/sim/demo/descriptions") + "\"\n");
  }
  qxtest::TemporaryFolder folder;
};

size_t HeapInUse() { return mallinfo2().uordblks; }

void SessionsOnManyChassis(benchmark::State& state) {
  static tManyChassis system;
  uint32_t warm = 0;
  if (QxHalvek_OpenSession_Advanced(Address(0).c_str(), QXHALVEK_OPEN_ALLOW_NETWORK, &warm) < 0) {
    state.SkipWithError("the first chassis does not open");
    return;
  }
  QxHalvek_CloseSession(warm);
  double megabytes = 0;
  for (auto _ : state) {
    std::vector<uint32_t> sessions(kChassis);
    const size_t before = HeapInUse();
    for (int i = 0; i < kChassis; ++i) {
      if (QxHalvek_OpenSession_Advanced(Address(i).c_str(), QXHALVEK_OPEN_ALLOW_NETWORK, &sessions[i]) < 0) {
        state.SkipWithError(("chassis " + Address(i) + " does not open").c_str());
        break;
      }
    }
    const size_t after = HeapInUse();
    megabytes = static_cast<double>(after - before) / 1e6;
    state.PauseTiming();
    for (const uint32_t session : sessions) QxHalvek_CloseSession(session);
    state.ResumeTiming();
  }
  state.counters["heap_MB"] = megabytes;
  state.counters["sessions"] = kChassis;
}

BENCHMARK(SessionsOnManyChassis)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
