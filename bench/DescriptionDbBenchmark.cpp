// The description database's costs: parsing a 1 MB INI file with the
// library's parser and, side by side, with the inih library; loading a folder
// of 2,000 chassis driver descriptions into a cold database; and repeating a
// lookup the database has cached. Prints MB/s, files/s and lookups/s.
#include <benchmark/benchmark.h>
#include <ini.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "pxidrivertools/StringUtil.h"
#include "pxidrivertools/hardwaredb/cTorvelDeviceDbManager.h"
#include "pxidrivertools/inifile/IniParser.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestRegistry.h"

namespace {
using namespace nQXHALVEK100;
using namespace nQXHALVEK100::nQxPxiDriverTools_1_0;

constexpr size_t kIniFileBytes = 1 << 20;
constexpr int kDescriptionFiles = 2000;

// Description-like text: sections of keys with plain, quoted, numeric and
// list values, comments and continued values, until size bytes.
std::string GeneratedIni(size_t size) {
  std::string text = "; generated description\r\n";
  for (int section = 0; text.size() < size; ++section) {
    const std::string n = std::to_string(section);
    text += "[Slot" + n + "]\r\n";
    text += "Vendor=Quovix\r\nModel=\"QX-" + n + "\"\r\nSupportsHalvek=1\r\n";
    text += "TriggerBusList=0,1,2,3,4,5,6,7\r\nMonitoringOptions=0x40\r\n";
    text += "; slot " + n + " notes\r\nDesc Line1=first part of a long text, \r\nDesc Line2=second part\r\n";
  }
  return text;
}

// One generated file and the paths to reach it, shared by the parse runs.
struct tIniFixture {
  tIniFixture() : content(GeneratedIni(kIniFileBytes)), path(folder.File("bench.ini")) {
    qxtest::WriteTextFile(path, content);
    tStatus status = FreshStatus();
    ToWide(path.c_str(), widePath, kCodePageUtf8, status);
  }
  qxtest::TemporaryFolder folder;
  std::string content;
  std::string path;
  std::wstring widePath;
};

const tIniFixture& IniFixture() {
  static const tIniFixture fixture;
  return fixture;
}

void ReportMegabytes(benchmark::State& state, size_t bytes) {
  state.counters["MB"] = benchmark::Counter(static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
}

void ParseWithLibraryParser(benchmark::State& state) {
  const tIniFixture& fixture = IniFixture();
  tIniParser* parser = CreateIniParser();
  for (auto _ : state) benchmark::DoNotOptimize(ParseIniFile(parser, fixture.widePath.c_str()));
  FreeIniParser(parser);
  ReportMegabytes(state, fixture.content.size());
}

int CountPair(void* user, const char* /*section*/, const char* /*name*/, const char* /*value*/) {
  ++*static_cast<long*>(user);
  return 1;
}

void ParseWithInih(benchmark::State& state) {
  const tIniFixture& fixture = IniFixture();
  for (auto _ : state) {
    long pairs = 0;
    benchmark::DoNotOptimize(ini_parse(fixture.path.c_str(), CountPair, &pairs));
    benchmark::DoNotOptimize(pairs);
  }
  ReportMegabytes(state, fixture.content.size());
}

// A base folder with kDescriptionFiles chassis driver descriptions, made the
// resource manager's "Path" through a registry file.
struct tDescriptionFolder {
  tDescriptionFolder() {
    const std::string chassis = base.Path() + "/PXIe Chassis";
    std::filesystem::create_directories(chassis);
    for (int i = 0; i < kDescriptionFiles; ++i) {
      const std::string n = std::to_string(i);
      qxtest::WriteTextFile(chassis + "/chassis-" + n + ".ini",
                            "[Chassis]\r\nVendor=Quovix\r\nModel=QX-" + n +
                                "\r\nSupportsHalvek=1\r\nCMCType=Cypress\r\n[Halvek]\r\nTempMin=5\r\nTempMax=60\r\n");
    }
    qxtest::UseRegistryText(registry.File("registry.reg"),
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quovix\\QX-KESTRA\\CurrentVersion]\n"
                            "\"Path\"=\"" + qxtest::RegistryFolderText(base.Path()) + "\"\n");
  }
  qxtest::TemporaryFolder base;
  qxtest::TemporaryFolder registry;
};

const tDescriptionFolder& DescriptionFolder() {
  static const tDescriptionFolder folder;
  return folder;
}

bool Lookup(cTorvelDeviceDbManager& database, const char* model) {
  tStatus status = FreshStatus();
  cIniFile* found = nullptr;
  database.FindDescription(kPxieChassisDriver, "Quovix", model, &found, status);
  return found != nullptr && status.code >= 0;
}

// Every iteration builds a new database, which lists the folder and parses
// all files before it can answer.
void LoadFolderCold(benchmark::State& state) {
  DescriptionFolder();
  for (auto _ : state) {
    cTorvelDeviceDbManager database;
    if (!Lookup(database, "QX-1999")) state.SkipWithError("the description was not found");
  }
  state.counters["files"] = benchmark::Counter(static_cast<double>(kDescriptionFiles) *
                                                     static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

// A lookup of a cached kind: one folder time read and two map searches.
void CachedLookup(benchmark::State& state) {
  DescriptionFolder();
  cTorvelDeviceDbManager database;
  if (!Lookup(database, "QX-1000")) state.SkipWithError("the description was not found");
  for (auto _ : state) benchmark::DoNotOptimize(Lookup(database, "QX-1000"));
  state.counters["lookups"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(ParseWithLibraryParser)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseWithInih)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFolderCold)->Unit(benchmark::kMillisecond);
BENCHMARK(CachedLookup)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
