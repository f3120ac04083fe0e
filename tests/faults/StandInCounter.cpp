#include "tests/faults/StandInCounter.h"

#include <cstring>
#include <map>
#include <string>

#include "qxkavo/quarks/osLibrary.h"

namespace faultmatrix {
namespace {

struct tStandIn {
  const char* prefix;
  const char* library;
};

const tStandIn kStandIns[] = {
    {"QxPxiCfgApi_", "qxpxicfgapi.dll"}, {"QXSMBus", "qxsmbus.dll"},         {"PXISA_", "qxpxisaplugin.dll"},
    {"QxCmcApi_", "qxcmcapi.dll"},       {"nQXPXIFINDER100_", "qxcmmu.dll"}, {"nQXTORVELFINDER100_", "qxcmmu.dll"},
};

using tCallCount = uint64_t (*)(const char*);

// The counter of a stand-in, loaded once. The reference is kept, so that the
// counters outlive the library's own unload (on Windows a stand-in is
// otherwise unloaded with the last session that used it).
tCallCount CounterOf(const char* library) {
  static std::map<std::string, tCallCount> counters;
  const auto found = counters.find(library);
  if (found != counters.end()) return found->second;
  namespace os = nQXHALVEK100::nQXKAVO000;
  const os::tOsModule module = os::OsLoadLibrary(library);
  tCallCount count = module != nullptr ? reinterpret_cast<tCallCount>(os::OsGetSymbol(module, "QxSim_CallCount")) : nullptr;
  if (count != nullptr) counters[library] = count;
  return count;
}

}  // namespace

uint64_t StandInCalls(const char* entryPoint) {
  for (const tStandIn& standIn : kStandIns) {
    if (std::strncmp(entryPoint, standIn.prefix, std::strlen(standIn.prefix)) != 0) continue;
    const tCallCount count = CounterOf(standIn.library);
    return count != nullptr ? count(entryPoint) : 0;
  }
  return 0;
}

}  // namespace faultmatrix
