#include "tests/faults/StandInCounter.h"

#include <cstring>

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

}  // namespace

uint64_t StandInCalls(const char* entryPoint) {
  namespace os = nQXHALVEK100::nQXKAVO000;
  for (const tStandIn& standIn : kStandIns) {
    if (std::strncmp(entryPoint, standIn.prefix, std::strlen(standIn.prefix)) != 0) continue;
    // The same module the library loads; the stand-ins stay loaded once loaded.
    const os::tOsModule module = os::OsLoadLibrary(standIn.library);
    if (module == nullptr) return 0;
    const auto count = reinterpret_cast<tCallCount>(os::OsGetSymbol(module, "QxSim_CallCount"));
    const uint64_t calls = count != nullptr ? count(entryPoint) : 0;
    os::OsFreeLibrary(module);
    return calls;
  }
  return 0;
}

}  // namespace faultmatrix
