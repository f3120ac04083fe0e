// The system-module descriptor: the input, as a text, builds a system module
// wrapper against the simulated SMBus library and PXISA plug-in (with the
// plug-ins registered as the tests register them), which is then read from.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "pxiewrapper/cPxieSysModWrapper.h"
#include "qxkavo/quarks/library.h"

namespace {
using tClearLog = void (*)();

// The stand-ins log every transaction; the log is emptied after each input,
// so that it neither grows without end nor looks like a leak.
struct tStandInLog {
  explicit tStandInLog(const char* libraryName) {
    nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
    nQXHALVEK100::nQXKAVO000::OpenLibrary(libraryName, &library, status);
    nQXHALVEK100::nQXKAVO000::ResolveEntry(&library, "QxSim_SmBusClearLog", clear, status);
  }
  void Clear() const {
    if (clear != nullptr) clear();
  }
  nQXHALVEK100::nQXKAVO000::tLibrary library = {};
  tClearLog clear = nullptr;
};

const tStandInLog* gLogs[2] = {nullptr, nullptr};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qxfuzz::SetEnvironment("QXSIM_SYSTEM", QXHALVEK_SOURCE_DIR "/fuzz/systems/system-module.json");
  qxfuzz::SetEnvironment("QXHALVEK_REGISTRY", QXHALVEK_SOURCE_DIR "/tests/fixtures/registry/system-module-plugins.reg");
  gLogs[0] = new tStandInLog("qxsmbus.dll");
  gLogs[1] = new tStandInLog("qxpxisaplugin.dll");
  return 0;
}

namespace {
void Exercise(const std::string& descriptor);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Exercise(qxfuzz::AsText(data, size));
  for (const tStandInLog* log : gLogs) log->Clear();
  return 0;
}

namespace {
void Exercise(const std::string& descriptor) {
  nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
  nQXHALVEK100::cPxieSysModWrapper wrapper(descriptor.c_str(), status);
  if (status.code < 0) return;
  uint8_t byte = 0;
  wrapper.ReadByte(0x58, 0x40, &byte, status);
  uint16_t word = 0;
  status = nQXHALVEK100::FreshStatus();
  wrapper.ReadWord(0x5C, 0x10, &word, status);
  uint8_t block[32] = {};
  uint32_t count = sizeof block;
  status = nQXHALVEK100::FreshStatus();
  wrapper.ReadBlock(0x58, 0x20, &count, block, status);
  status = nQXHALVEK100::FreshStatus();
  wrapper.GetVersion(status);
}
}  // namespace
