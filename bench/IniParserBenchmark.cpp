// Parsing description files with many sections and many keys: the names seen
// so far are indexed while a file is read, so the time per line stays the same
// as the file grows (the complexity fit should come out as O(N)).
#include <benchmark/benchmark.h>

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
  state.SetComplexityN(state.range(0));
}

void ManySections(benchmark::State& state) {
  std::string content;
  for (int64_t i = 0; i < state.range(0); ++i) content += "[Section" + std::to_string(i) + "]\r\nKey=1\r\n";
  Parse(state, content);
}

void ManyKeysInOneSection(benchmark::State& state) {
  std::string content = "[Section]\r\n";
  for (int64_t i = 0; i < state.range(0); ++i) content += "Key" + std::to_string(i) + "=1\r\n";
  Parse(state, content);
}

BENCHMARK(ManySections)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(ManyKeysInOneSection)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
