// Parsing description files: one of a description's usual size with the
// library's parser and, side by side, with the inih library; and files with
// many sections and many keys, where the names seen so far are indexed while
// a file is read, so the time per line stays the same as the file grows (the
// complexity fit should come out as O(N)).
#include <benchmark/benchmark.h>
#include <ini.h>

#include <cstdio>
#include <string>

#include "pxidrivertools/StringUtil.h"
#include "pxidrivertools/inifile/IniParser.h"
#include "tests/support/TestEnvironment.h"

namespace {
using namespace nQXHALVEK100;
using namespace nQXHALVEK100::nQxPxiDriverTools_1_0;

std::wstring WriteFile(const qxtest::TemporaryFolder& folder, const std::string& content) {
  const std::string path = folder.File("bench.ini");
  qxtest::WriteTextFile(path, content);
  tStatus status = FreshStatus();
  std::wstring wide;
  ToWide(path.c_str(), wide, kCodePageUtf8, status);
  return wide;
}

void Parse(benchmark::State& state, const std::string& content) {
  qxtest::TemporaryFolder folder;
  const std::wstring path = WriteFile(folder, content);
  tIniParser* parser = CreateIniParser();
  for (auto _ : state) benchmark::DoNotOptimize(ParseIniFile(parser, path.c_str()));
  FreeIniParser(parser);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
}

// A chassis driver description of about 1.6 KB (16 slots), as products ship them:
// comments, identity, a continued description with escapes, lists, and a
// section per slot.
std::string Description() {
  std::string text = "; PXI Express chassis driver description\r\n; Quovix QX-1096\r\n\r\n";
  text += "[Chassis]\r\nVendor=Quovix\r\nModel=QX-1096\r\nSupportsHalvek=1\r\nCMCType=Cypress\r\n";
  text += "Description Line1=16-slot PXI Express chassis\r\n";
  text += "Description Line2=\" with remote management and \\\"quiet\\\" fans\"\r\n";
  text += "TriggerBusList=0,1,2\r\nStarTriggerController=1\r\nSlotCount=16\r\n";
  text += "\r\n[Halvek]\r\nMonitoringOptions=0x40\r\nTempMin=10\r\nTempMax=50\r\nFanCount=3\r\nRailCount=5\r\n";
  for (int slot = 1; slot <= 16; ++slot) {
    const std::string s = std::to_string(slot);
    text += "\r\n[Slot" + s + "]\r\nType=" + (slot == 1 ? "System" : "Peripheral") + "\r\nBus=" +
            std::to_string(slot / 4) + "\r\nDevice=" + std::to_string(slot % 4) + "\r\nTriggerBus=" +
            std::to_string(slot / 7) + "\r\nPowerBudget = 25\r\n";
  }
  return text;
}

void ParseDescription(benchmark::State& state) { Parse(state, Description()); }

int CountPair(void* user, const char* /*section*/, const char* /*name*/, const char* /*value*/) {
  ++*static_cast<long*>(user);
  return 1;
}

void ParseDescriptionWithInih(benchmark::State& state) {
  const std::string content = Description();
  qxtest::TemporaryFolder folder;
  const std::string path = folder.File("bench.ini");
  qxtest::WriteTextFile(path, content);
  for (auto _ : state) {
    long pairs = 0;
    benchmark::DoNotOptimize(ini_parse(path.c_str(), CountPair, &pairs));
    benchmark::DoNotOptimize(pairs);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
}

void ManySections(benchmark::State& state) {
  std::string content;
  for (int64_t i = 0; i < state.range(0); ++i) content += "[Section" + std::to_string(i) + "]\r\nKey=1\r\n";
  Parse(state, content);
  state.SetComplexityN(state.range(0));
}

void ManyKeysInOneSection(benchmark::State& state) {
  std::string content = "[Section]\r\n";
  for (int64_t i = 0; i < state.range(0); ++i) content += "Key" + std::to_string(i) + "=1\r\n";
  Parse(state, content);
  state.SetComplexityN(state.range(0));
}

BENCHMARK(ParseDescription)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParseDescriptionWithInih)->Unit(benchmark::kMicrosecond);
BENCHMARK(ManySections)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(ManyKeysInOneSection)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
