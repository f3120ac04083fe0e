// Readings of the demo system through the exported functions, each beside
// the stand-in call(s) the reading comes down to, made directly: the
// library's own cost per device class. SMBus readings are replayed from the
// stand-in's transaction log of one reading through the library, so that the
// direct side makes exactly the same bus calls.
//
// --count-transactions prints, for every reading of the Cypress-managed
// chassis and the controller, how many SMBus transactions it takes (read
// from the stand-ins' transaction logs), and runs no benchmark.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "qxhalvek.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestRegistry.h"

namespace {

// ---- The stand-ins, reached directly ------------------------------------------

void* Symbol(const char* library, const char* name) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) handle = dlopen(library, RTLD_NOW);
  void* symbol = handle != nullptr ? dlsym(handle, name) : nullptr;
  if (symbol == nullptr) throw std::runtime_error(std::string("no ") + name + " in " + library);
  return symbol;
}

template <typename tFunction>
tFunction Entry(const char* library, const char* name) {
  return reinterpret_cast<tFunction>(Symbol(library, name));
}

struct tSmBus {
  int32_t (*open)(const char*, uint64_t*) = Entry<int32_t (*)(const char*, uint64_t*)>("qxsmbus.so", "QXSMBusOpen");
  int32_t (*close)(uint64_t) = Entry<int32_t (*)(uint64_t)>("qxsmbus.so", "QXSMBusClose");
  int32_t (*lock)(uint64_t) = Entry<int32_t (*)(uint64_t)>("qxsmbus.so", "QXSMBusLock");
  int32_t (*unlock)(uint64_t) = Entry<int32_t (*)(uint64_t)>("qxsmbus.so", "QXSMBusUnlock");
  int32_t (*getAttribute)(uint64_t, uint32_t, void*) =
      Entry<int32_t (*)(uint64_t, uint32_t, void*)>("qxsmbus.so", "QXSMBusGetAttribute");
  int32_t (*setAttribute)(uint64_t, uint32_t, const void*) =
      Entry<int32_t (*)(uint64_t, uint32_t, const void*)>("qxsmbus.so", "QXSMBusSetAttribute");
  int32_t (*quickWrite)(uint64_t, uint8_t) = Entry<int32_t (*)(uint64_t, uint8_t)>("qxsmbus.so", "QXSMBusQuickWrite");
  int32_t (*sendByte)(uint64_t, uint8_t, uint8_t, uint32_t) =
      Entry<int32_t (*)(uint64_t, uint8_t, uint8_t, uint32_t)>("qxsmbus.so", "QXSMBusSendByte");
  int32_t (*receiveByte)(uint64_t, uint8_t, uint32_t, uint8_t*) =
      Entry<int32_t (*)(uint64_t, uint8_t, uint32_t, uint8_t*)>("qxsmbus.so", "QXSMBusReceiveByte");
  int32_t (*readByte)(uint64_t, uint8_t, uint8_t, uint32_t, uint8_t*) =
      Entry<int32_t (*)(uint64_t, uint8_t, uint8_t, uint32_t, uint8_t*)>("qxsmbus.so", "QXSMBusReadByte");
  int32_t (*readWord)(uint64_t, uint8_t, uint8_t, uint32_t, uint16_t*) =
      Entry<int32_t (*)(uint64_t, uint8_t, uint8_t, uint32_t, uint16_t*)>("qxsmbus.so", "QXSMBusReadWord");
  int32_t (*readBlock)(uint64_t, uint8_t, uint8_t, uint32_t, uint8_t*, uint32_t*) =
      Entry<int32_t (*)(uint64_t, uint8_t, uint8_t, uint32_t, uint8_t*, uint32_t*)>("qxsmbus.so", "QXSMBusReadBlock");
};

using tLogFunction = uint32_t (*)(char*, uint32_t);
using tClearFunction = void (*)();

std::string Log(const char* library) {
  const auto log = Entry<tLogFunction>(library, "QxSim_SmBusLog");
  std::string text(log(nullptr, 0), '\0');
  if (!text.empty()) log(&text[0], static_cast<uint32_t>(text.size()));
  if (!text.empty()) text.pop_back();
  return text;
}

void ClearLog(const char* library) { Entry<tClearFunction>(library, "QxSim_SmBusClearLog")(); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

unsigned Number(const std::string& text) { return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 0)); }

// One logged SMBus call, made again.
struct tBusCall {
  std::string bus;
  std::string entry;
  std::vector<unsigned> arguments;
};

bool IsTransfer(const std::string& entry) {
  return entry == "QuickWrite" || entry == "SendByte" || entry == "ReceiveByte" || entry == "ReadByte" ||
         entry == "ReadWord" || entry == "ReadBlock" || entry == "Operation";
}

tBusCall ParseLogLine(const std::string& line) {
  std::istringstream in(line);
  tBusCall call;
  in >> call.bus >> call.entry;
  for (std::string word; in >> word && word != "->";) {
    const size_t equals = word.find('=');
    if (equals != std::string::npos) {
      if (word.compare(0, equals, "pec") != 0) call.arguments.push_back(Number(word.substr(0, equals)));
      call.arguments.push_back(Number(word.substr(equals + 1)));
    } else {
      call.arguments.push_back(Number(word));
    }
  }
  return call;
}

// Replays the bus calls of one reading on handles of its own.
class tReplay {
 public:
  explicit tReplay(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) calls_.push_back(ParseLogLine(line));
    for (const tBusCall& call : calls_) {
      if (handles_.count(call.bus) == 0 && call.entry != "Open") {
        uint64_t handle = 0;
        if (bus_.open(call.bus.c_str(), &handle) != 0) throw std::runtime_error("cannot open " + call.bus);
        handles_[call.bus] = handle;
      }
    }
  }

  void Run() {
    for (const tBusCall& call : calls_) Make(call);
  }

 private:
  void Make(const tBusCall& call) {
    uint64_t& handle = handles_[call.bus];
    const std::vector<unsigned>& a = call.arguments;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(i < a.size() ? a[i] : 0); };
    uint8_t data = 0;
    uint16_t word = 0;
    uint8_t block[256];
    uint32_t size = sizeof block;
    uint64_t attribute[4] = {};
    if (call.entry == "Open") {
      bus_.open(call.bus.c_str(), &handle);
    } else if (call.entry == "Close") {
      bus_.close(handle);
    } else if (call.entry == "Lock") {
      bus_.lock(handle);
    } else if (call.entry == "Unlock") {
      bus_.unlock(handle);
    } else if (call.entry == "GetAttribute") {
      bus_.getAttribute(handle, a.empty() ? 0 : a[0], attribute);
    } else if (call.entry == "SetAttribute") {
      const uint32_t value = a.size() > 1 ? a[1] : 0;
      bus_.setAttribute(handle, a.empty() ? 0 : a[0], &value);
    } else if (call.entry == "QuickWrite") {
      bus_.quickWrite(handle, byte(0));
    } else if (call.entry == "SendByte") {
      bus_.sendByte(handle, byte(0), byte(1), a.size() > 2 ? a[2] : 0);
    } else if (call.entry == "ReceiveByte") {
      bus_.receiveByte(handle, byte(0), a.size() > 1 ? a[1] : 0, &data);
    } else if (call.entry == "ReadByte") {
      bus_.readByte(handle, byte(0), byte(1), 0, &data);
    } else if (call.entry == "ReadWord") {
      bus_.readWord(handle, byte(0), byte(1), 0, &word);
    } else if (call.entry == "ReadBlock") {
      bus_.readBlock(handle, byte(0), byte(1), 0, block, &size);
    }
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(word);
  }

  tSmBus bus_;
  std::vector<tBusCall> calls_;
  std::map<std::string, uint64_t> handles_;
};

// ---- The demo system ------------------------------------------------------------

void Replace(std::string& text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// The demo's system model and registry, as scripts/demo sets them up.
struct tDemoSystem {
  tDemoSystem() {
    const std::string root = QXHALVEK_SOURCE_DIR;
    setenv("QXSIM_SYSTEM", (root + "/sim/demo/system.json").c_str(), 1);
    std::string registry = qxtest::ReadTextFile(root + "/sim/demo/registry.reg.in");
    registry = registry.substr(registry.find('\n') + 1);  // UseRegistryText writes the header itself
    Replace(registry, "@DESCRIPTIONS@", qxtest::RegistryFolderText(root + "/sim/demo/descriptions"));
    Replace(registry, "@BIN@", qxtest::RegistryFolderText(QXHALVEK_SIM_DIR));
    qxtest::UseRegistryText(folder.File("registry.reg"), registry);
  }
  qxtest::TemporaryFolder folder;
};

constexpr std::chrono::milliseconds kModelSettles(1200);

uint32_t OpenSession(const char* name) {
  uint32_t session = 0;
  const int32_t status = QxHalvek_OpenSession(name, &session);
  if (status < 0) throw std::runtime_error(std::string("cannot open ") + name + ": " + std::to_string(status));
  return session;
}

enum class tType { kD64, kU32, kU64, kSTR };

struct tReading {
  const char* name;
  const char* resource;
  uint32_t attribute;
  tType type;
};

// The readings the table compares, one or two per device class.
const tReading kReadings[] = {
    {"Controller temperature", "PXI0::CTRL", QXHALVEK_ATTR_CONTROLLER_TEMPERATURE, tType::kD64},
    {"Cypress rail voltage", "PXIChassis1", QXHALVEK_ATTR_RAIL_VOLTAGE, tType::kD64},
    {"Cypress sensor temperature", "PXIChassis1", QXHALVEK_ATTR_SENSOR_TEMPERATURE, tType::kD64},
    {"Stellaris temperature", "PXIChassis2", QXHALVEK_ATTR_SENSOR_TEMPERATURE, tType::kD64},
    {"Stellaris fan speed", "PXIChassis2", QXHALVEK_ATTR_FAN_SPEED, tType::kU32},
    {"Monitor module temperature", "PXI3Slot9", QXHALVEK_ATTR_SENSOR_TEMPERATURE, tType::kD64},
};

int32_t Read(uint32_t session, uint32_t attribute, tType type, uint32_t index = 0) {
  double d = 0;
  uint32_t u = 0;
  uint64_t q = 0;
  char text[512];
  uint32_t size = sizeof text;
  switch (type) {
    case tType::kD64: return QxHalvek_GetIndexedAttributeD64(session, attribute, index, &d);
    case tType::kU32: return QxHalvek_GetIndexedAttributeU32(session, attribute, index, &u);
    case tType::kU64: return QxHalvek_GetIndexedAttributeU64(session, attribute, index, &q);
    case tType::kSTR: return QxHalvek_GetIndexedAttributeSTR(session, attribute, index, text, &size);
  }
  return -1;
}

std::map<std::string, uint32_t>& Sessions() {
  static std::map<std::string, uint32_t> sessions;
  return sessions;
}

void ApiReading(benchmark::State& state, const tReading* reading) {
  const uint32_t session = Sessions()[reading->resource];
  for (auto _ : state) benchmark::DoNotOptimize(Read(session, reading->attribute, reading->type));
}

// ---- Direct calls of the stand-ins ------------------------------------------------

// The bus calls one reading through the library makes, from the logs of the
// SMBus stand-in and the plug-in.
std::vector<std::string> BusCallsOf(const tReading& reading) {
  ClearLog("qxsmbus.so");
  Read(Sessions()[reading.resource], reading.attribute, reading.type);
  return Lines(Log("qxsmbus.so"));
}

void DirectSmBusReading(benchmark::State& state, const tReading* reading) {
  tReplay replay(BusCallsOf(*reading));
  for (auto _ : state) replay.Run();
}

// The controller calls one reading through the library makes, by entry
// point, from the stand-in's call counter.
std::map<std::string, uint64_t> CallsOf(const tReading& reading, const char* library,
                                        std::initializer_list<const char*> entries) {
  using tCount = uint64_t (*)(const char*);
  const auto count = Entry<tCount>(library, "QxSim_CallCount");
  std::map<std::string, uint64_t> before;
  for (const char* entry : entries) before[entry] = count(entry);
  Read(Sessions()[reading.resource], reading.attribute, reading.type);
  std::map<std::string, uint64_t> made;
  for (const char* entry : entries) made[entry] = count(entry) - before[entry];
  return made;
}

// The Stellaris-managed chassis: the group's count (when the reading asks
// it) and the value.
void DirectCmcReading(benchmark::State& state, const tReading* reading) {
  using tOpen = int32_t (*)(const char*, uint64_t*);
  using tU32 = int32_t (*)(uint64_t, uint32_t, uint32_t, uint32_t*);
  using tD64 = int32_t (*)(uint64_t, uint32_t, uint32_t, double*);
  const auto open = Entry<tOpen>("qxcmcapi.so", "QxCmcApi_OpenSession");
  const auto getU32 = Entry<tU32>("qxcmcapi.so", "QxCmcApi_GetAttributeU32");
  const auto getD64 = Entry<tD64>("qxcmcapi.so", "QxCmcApi_GetAttributeD64");
  uint64_t session = 0;
  if (open("QXSMBUS::CHASSIS2", &session) != 0) state.SkipWithError("cannot open the controller");
  const bool fan = reading->attribute == QXHALVEK_ATTR_FAN_SPEED;
  auto made = CallsOf(*reading, "qxcmcapi.so", {"QxCmcApi_GetAttributeU32", "QxCmcApi_GetAttributeD64"});
  const bool asksCount = made["QxCmcApi_GetAttributeU32"] + made["QxCmcApi_GetAttributeD64"] > 1;
  const uint32_t countAttribute = fan ? 0x20000200u : 0x20000000u;
  state.counters["calls"] = static_cast<double>(made["QxCmcApi_GetAttributeU32"] + made["QxCmcApi_GetAttributeD64"]);
  for (auto _ : state) {
    uint32_t count = 0;
    uint32_t speed = 0;
    double temperature = 0;
    if (asksCount) getU32(session, countAttribute, 0, &count);
    if (fan) {
      getU32(session, 0x20100202u, 0, &speed);
    } else {
      getD64(session, 0x40100002u, 0, &temperature);
    }
    benchmark::DoNotOptimize(speed);
    benchmark::DoNotOptimize(temperature);
  }
}

// The monitor module reads the sensor count, then the value, of its item.
void DirectFinderReading(benchmark::State& state, const tReading*) {
  using tOpenList = int32_t (*)(uint32_t*, uint64_t*);
  using tNth = int32_t (*)(uint64_t, uint32_t, uint64_t*);
  using tU32 = int32_t (*)(uint64_t, uint32_t, uint32_t*);
  using tOpenDevice = int32_t (*)(uint64_t);
  using tDouble = int32_t (*)(uint64_t, uint32_t, double*);
  uint32_t count = 0;
  uint64_t list = 0;
  uint64_t item = 0;
  Entry<tOpenList>("qxcmmu.so", "nQXPXIFINDER100_openList")(&count, &list);
  Entry<tNth>("qxcmmu.so", "nQXPXIFINDER100_getNthItem")(list, 0, &item);
  Entry<tOpenDevice>("qxcmmu.so", "nQXTORVELFINDER100_openDevice")(item);
  const auto getU32 = Entry<tU32>("qxcmmu.so", "nQXPXIFINDER100_getU32Attribute");
  const auto getDouble = Entry<tDouble>("qxcmmu.so", "nQXTORVELFINDER100_getDoubleAttribute");
  for (auto _ : state) {
    uint32_t sensors = 0;
    double temperature = 0;
    getU32(item, 0xF00100C8u, &sensors);
    getDouble(item, 0xF00104B0u, &temperature);
    benchmark::DoNotOptimize(temperature);
  }
}

void DirectReading(benchmark::State& state, const tReading* reading) {
  const std::string resource = reading->resource;
  if (resource == "PXIChassis2") return DirectCmcReading(state, reading);
  if (resource == "PXI3Slot9") return DirectFinderReading(state, reading);
  DirectSmBusReading(state, reading);
}

// ---- SMBus transactions per reading -----------------------------------------------

struct tCounted {
  const char* name;
  uint32_t attribute;
  tType type;
};

const tCounted kCypressReadings[] = {
    {"CMC identification string 1", QXHALVEK_ATTR_CMC_ID_STRING_1, tType::kSTR},
    {"CMC identification string 2", QXHALVEK_ATTR_CMC_ID_STRING_2, tType::kSTR},
    {"CMC identification string 3", QXHALVEK_ATTR_CMC_ID_STRING_3, tType::kSTR},
    {"model", QXHALVEK_ATTR_MODEL, tType::kSTR},
    {"device type", QXHALVEK_ATTR_DEVICE_TYPE, tType::kU32},
    {"rail count", QXHALVEK_ATTR_RAIL_COUNT, tType::kU32},
    {"rail kind", QXHALVEK_ATTR_RAIL_KIND, tType::kU32},
    {"rail name", QXHALVEK_ATTR_RAIL_NAME, tType::kSTR},
    {"rail voltage", QXHALVEK_ATTR_RAIL_VOLTAGE, tType::kD64},
    {"rail nominal", QXHALVEK_ATTR_RAIL_NOMINAL, tType::kD64},
    {"rail upper limit", QXHALVEK_ATTR_RAIL_UPPER_LIMIT, tType::kD64},
    {"rail lower limit", QXHALVEK_ATTR_RAIL_LOWER_LIMIT, tType::kD64},
    {"sensor count", QXHALVEK_ATTR_SENSOR_COUNT, tType::kU32},
    {"sensor temperature (primary device)", QXHALVEK_ATTR_SENSOR_TEMPERATURE, tType::kD64},
    {"sensor upper threshold", QXHALVEK_ATTR_SENSOR_UPPER_THRESHOLD, tType::kD64},
    {"sensor lower threshold", QXHALVEK_ATTR_SENSOR_LOWER_THRESHOLD, tType::kD64},
    {"sensor location", QXHALVEK_ATTR_SENSOR_LOCATION, tType::kU32},
    {"sensor name", QXHALVEK_ATTR_SENSOR_NAME, tType::kSTR},
    {"fan count", QXHALVEK_ATTR_FAN_COUNT, tType::kU32},
    {"fan speed", QXHALVEK_ATTR_FAN_SPEED, tType::kU32},
    {"fan status", QXHALVEK_ATTR_FAN_STATUS, tType::kU32},
    {"fan name", QXHALVEK_ATTR_FAN_NAME, tType::kSTR},
};

const tCounted kControllerReadings[] = {
    {"controller temperature", QXHALVEK_ATTR_CONTROLLER_TEMPERATURE, tType::kD64},
    {"processor count", QXHALVEK_ATTR_PROCESSOR_COUNT, tType::kU32},
    {"model", QXHALVEK_ATTR_MODEL, tType::kSTR},
};

// Transfers and bus lock rounds in the log of one reading.
void CountTransactions(const char* device, const char* resource, const tCounted* readings, size_t count) {
  const uint32_t session = Sessions()[resource];
  for (size_t i = 0; i < count; ++i) {
    ClearLog("qxsmbus.so");
    const int32_t status = Read(session, readings[i].attribute, readings[i].type);
    int transfers = 0;
    int locks = 0;
    std::string calls;
    for (const std::string& line : Lines(Log("qxsmbus.so"))) {
      const tBusCall call = ParseLogLine(line);
      if (IsTransfer(call.entry)) {
        ++transfers;
        calls += (calls.empty() ? "" : ", ") + call.entry;
        char where[32];
        std::snprintf(where, sizeof where, " 0x%02X", call.arguments.empty() ? 0u : call.arguments[0]);
        calls += where;
        if (call.arguments.size() > 1 && call.entry != "ReceiveByte") {
          std::snprintf(where, sizeof where, "/0x%02X", call.arguments[1]);
          calls += where;
        }
      }
      if (call.entry == "Lock") ++locks;
    }
    std::printf("| %s | %s | %d | %d | %s | %d |\n", device, readings[i].name, transfers, locks,
                calls.empty() ? "—" : calls.c_str(), status);
  }
}

void PrintTransactionCounts() {
  std::printf("| Device | Reading (index 0) | SMBus transactions | Bus locks | Transfers (address/register or data) | Status |\n");
  std::printf("|---|---|---|---|---|---|\n");
  CountTransactions("Cypress-managed chassis", "PXIChassis1", kCypressReadings, std::size(kCypressReadings));
  CountTransactions("Controller", "PXI0::CTRL", kControllerReadings, std::size(kControllerReadings));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    tDemoSystem demo;
    for (const tReading& reading : kReadings) {
      if (Sessions().count(reading.resource) == 0) Sessions()[reading.resource] = OpenSession(reading.resource);
    }
    for (int i = 1; i < argc; ++i) {
      if (std::strcmp(argv[i], "--count-transactions") == 0) {
        PrintTransactionCounts();
        return 0;
      }
    }
    // For a second after loading its model the simulator looks at the model
    // file on every call (sim/README.md); the readings are timed after that,
    // as a caller that keeps running sees them.
    std::this_thread::sleep_for(kModelSettles);
    for (const tReading& reading : kReadings) {
      benchmark::RegisterBenchmark((std::string("ApiReading/") + reading.name).c_str(), ApiReading, &reading);
      benchmark::RegisterBenchmark((std::string("DirectReading/") + reading.name).c_str(), DirectReading, &reading);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& session : Sessions()) QxHalvek_CloseSession(session.second);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_device_readings: %s\n", error.what());
    return 1;
  }
  return 0;
}
