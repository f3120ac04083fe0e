// The description database's costs, each beside the reference it is judged
// against:
// - parsing a 1 MB description-like INI file with the library's parser and,
//   side by side, with the inih library (MB/s);
// - the cold first lookup that scans a folder of 200, 2,000 or 20,000
//   realistic chassis driver descriptions (1-3 KB each), against reading the
//   same files with open/read/close;
// - a lookup the database has cached (and, with --count-lookups=N, N such
//   lookups and nothing else, so that a system-call trace can count them);
// - loading an upstream-card description whose component tree is deep, at
//   40 KB and at about 2 MB (ns per byte).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ini.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pxidrivertools/StringUtil.h"
#include "pxidrivertools/hardwaredb/cPxiUpstreamVexoIni.h"
#include "pxidrivertools/hardwaredb/cTorvelDeviceDbManager.h"
#include "pxidrivertools/inifile/IniParser.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestRegistry.h"

namespace {
using namespace nQXHALVEK100;
using namespace nQXHALVEK100::nQxPxiDriverTools_1_0;

constexpr size_t kIniFileBytes = 1 << 20;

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

std::wstring WidePath(const std::string& path) {
  tStatus status = FreshStatus();
  std::wstring wide;
  ToWide(path.c_str(), wide, kCodePageUtf8, status);
  return wide;
}

// One generated file and the paths to reach it, shared by the parse runs.
struct tIniFixture {
  tIniFixture() : content(GeneratedIni(kIniFileBytes)), path(folder.File("bench.ini")) {
    qxtest::WriteTextFile(path, content);
    widePath = WidePath(path);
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

// A chassis driver description as products ship them: identity, support
// flags, a continued description, trigger and slot lists, thresholds and a
// section per slot, 1 to 3 KB depending on the slot count.
std::string ChassisDescription(int number) {
  const std::string n = std::to_string(number);
  const int slots = 6 + number % 13;
  std::string text = "; PXI Express chassis driver description\r\n; generated for the description scan benchmark\r\n";
  text += "[Chassis]\r\nVendor=Quovix\r\nModel=QX-" + n + " Chassis\r\nSupportsHalvek=1\r\n";
  text += std::string("CMCType=") + (number % 2 == 0 ? "Cypress" : "Stellaris") + "\r\n";
  text += "Description Line1=" + std::to_string(slots) + "-slot PXI Express chassis\r\n";
  text += "Description Line2=\" with remote management and \\\"quiet\\\" fans\"\r\n";
  text += "TriggerBusList=0,1,2\r\nStarTriggerController=1\r\nSlotCount=" + std::to_string(slots) + "\r\n";
  text += "\r\n[Halvek]\r\nMonitoringOptions=0x40\r\nTempMin=10\r\nTempMax=16512\r\nFanCount=3\r\nRailCount=5\r\n";
  for (int slot = 1; slot <= slots; ++slot) {
    const std::string s = std::to_string(slot);
    text += "\r\n[Slot" + s + "]\r\nType=" + (slot == 1 ? "System" : "Peripheral") + "\r\nBus=" +
            std::to_string(slot / 4) + "\r\nDevice=" + std::to_string(slot % 4) +
            "\r\nTriggerBus=" + std::to_string(slot / 7) + "\r\nPowerBudget=25\r\n";
  }
  return text;
}

// The resource manager's "Path" (made so through a registry file) and, in
// it, "PXIe Chassis" as a link to the folder of the size in use: the
// database reads its base path once per process.
struct tDescriptionBase {
  tDescriptionBase() : link(base.Path() + "/PXIe Chassis") {
    qxtest::UseRegistryText(registry.File("registry.reg"),
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quovix\\QX-KESTRA\\CurrentVersion]\n"
                            "\"Path\"=\"" + qxtest::RegistryFolderText(base.Path()) + "\"\n");
  }
  qxtest::TemporaryFolder base;
  qxtest::TemporaryFolder registry;
  qxtest::TemporaryFolder sizes;
  std::string link;
};

tDescriptionBase& DescriptionBase() {
  static tDescriptionBase base;
  return base;
}

// A folder of files chassis driver descriptions.
struct tDescriptionFolder {
  explicit tDescriptionFolder(int files) : folder(DescriptionBase().sizes.Path() + "/" + std::to_string(files)) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < files; ++i) {
      const std::string text = ChassisDescription(i);
      bytes += text.size();
      const std::string name = "/chassis-" + std::to_string(i) + ".ini";
      qxtest::WriteTextFile(folder + name, text);
      paths.push_back(DescriptionBase().link + name);  // the path the database opens
    }
    lastModel = "QX-" + std::to_string(files - 1) + " Chassis";
  }
  std::string folder;
  std::vector<std::string> paths;
  std::string lastModel;
  size_t bytes = 0;
};

// One folder per size, made once; the link names the one in use.
const tDescriptionFolder& DescriptionFolder(int files) {
  static std::map<int, std::unique_ptr<tDescriptionFolder>> folders;
  static int inUse = -1;
  auto& folder = folders[files];
  if (!folder) folder = std::make_unique<tDescriptionFolder>(files);
  if (inUse != files) {
    const std::string& link = DescriptionBase().link;
    std::filesystem::remove(link);
    std::filesystem::create_directory_symlink(folder->folder, link);
    inUse = files;
  }
  return *folder;
}

bool Lookup(cTorvelDeviceDbManager& database, const char* model) {
  tStatus status = FreshStatus();
  cIniFile* found = nullptr;
  database.FindDescription(kPxieChassisDriver, "Quovix", model, &found, status);
  return found != nullptr && status.code >= 0;
}

// Every iteration builds a new database, which lists the folder and parses
// all files before it can answer: the first open of a process.
void ScanFolderCold(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const tDescriptionFolder& folder = DescriptionFolder(files);
  for (auto _ : state) {
    auto database = std::make_unique<cTorvelDeviceDbManager>();
    if (!Lookup(*database, folder.lastModel.c_str())) state.SkipWithError("the description was not found");
    state.PauseTiming();  // a process keeps its database: its teardown is no part of the first open
    database.reset();
    state.ResumeTiming();
  }
  state.counters["files"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsIterationInvariantRate);
}

// The reference: the same files read whole with open, read and close.
void ReadFilesDirect(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const tDescriptionFolder& folder = DescriptionFolder(files);
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& path : folder.paths) {
      const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (descriptor < 0) {
        state.SkipWithError("a file cannot be opened");
        break;
      }
      const ssize_t got = read(descriptor, buffer.data(), buffer.size());
      if (got > 0) total += static_cast<size_t>(got);
      close(descriptor);
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["files"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsIterationInvariantRate);
}

// A lookup of a cached kind: the folder's time and two map searches.
void CachedLookup(benchmark::State& state) {
  DescriptionFolder(2000);
  cTorvelDeviceDbManager database;
  if (!Lookup(database, "QX-1000 Chassis")) state.SkipWithError("the description was not found");
  for (auto _ : state) benchmark::DoNotOptimize(Lookup(database, "QX-1000 Chassis"));
}

// An upstream card whose component tree runs deep: a spine of internal
// bridges, each with a device beside the next bridge, until size bytes. The
// section names grow with the depth, as they do in real files.
std::string DeepTreeDescription(size_t size) {
  std::string text =
      "[UpstreamVEXO]\r\nVendor=Quovix\r\nModel=QX-8361\r\nDownstreamImplicit=No\r\nIsController=Yes\r\n"
      "InterfaceToHost=PXIe\r\nPossibleLinkTypes=Copper,Fiber\r\n\r\n[Bridge]\r\nFunctionList=0\r\n";
  std::string section = "Function0";
  for (int depth = 0; depth < 250; ++depth) {
    const bool last = depth == 249 || text.size() + 6 * section.size() + 200 > size;
    text += "\r\n[" + section + "]\r\nType=" + (last ? "Device" : "InternalBridge") + "\r\nManufCode=1093\r\nModelCode=C4C4\r\n";
    if (last) break;
    text += "DeviceList=0,1\r\n";
    for (int device = 0; device < 2; ++device) {
      const std::string deviceSection = section + "Device" + std::to_string(device);
      text += "\r\n[" + deviceSection + "]\r\nFunctionList=0\r\n";
      if (device == 1) {
        text += "\r\n[" + deviceSection + "Function0]\r\nType=Device\r\nManufCode=1093\r\nModelCode=7A7A\r\n";
      }
    }
    section += "Device0Function0";
  }
  return text;
}

void LoadDeepTree(benchmark::State& state) {
  const std::string text = DeepTreeDescription(static_cast<size_t>(state.range(0)));
  qxtest::TemporaryFolder folder;
  const std::string path = folder.File("deep.ini");
  qxtest::WriteTextFile(path, text);
  for (auto _ : state) {
    tStatus status = FreshStatus();
    cPxiUpstreamVexoIni record;
    record.Load(path.c_str(), 0, status);
    if (status.code != 0) state.SkipWithError("the deep description does not load");
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["ns_per_byte"] = benchmark::Counter(static_cast<double>(text.size()) * 1e-9,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

BENCHMARK(ParseWithLibraryParser)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseWithInih)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanFolderCold)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFilesDirect)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(CachedLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadDeepTree)->Arg(40 << 10)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// --count-lookups=N: N cached lookups after one cold one, and no benchmark,
// so that the system calls of a lookup can be counted from outside.
bool CountLookups(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--count-lookups=", 16) != 0) continue;
    const long count = std::strtol(argv[i] + 16, nullptr, 10);
    DescriptionFolder(200);
    cTorvelDeviceDbManager database;
    bool found = Lookup(database, "QX-100 Chassis");
    std::fprintf(stderr, "lookups start\n");
    for (long n = 0; n < count; ++n) found = Lookup(database, "QX-100 Chassis") && found;
    std::fprintf(stderr, "lookups end\n");
    return found;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--count-lookups=", 16) == 0) return CountLookups(argc, argv) ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
