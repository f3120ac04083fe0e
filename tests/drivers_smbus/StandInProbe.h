// Reads a simulated SMBus library's or plug-in's transaction log and call
// counters, holding its own reference to the library so that they outlive any
// wrapper (the wrapper and the probe share the one loaded module).
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "qxkavo/quarks/library.h"

namespace qxtest {

constexpr char kSmBusLibrary[] = "qxsmbus.dll";
constexpr char kPlugInLibrary[] = "qxpxisaplugin.dll";

class StandInProbe {
 public:
  explicit StandInProbe(const char* libraryName) {
    nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
    nQXHALVEK100::nQXKAVO000::OpenLibrary(libraryName, &library_, status);
    nQXHALVEK100::nQXKAVO000::ResolveEntry(&library_, "QxSim_CallCount", count_, status);
    nQXHALVEK100::nQXKAVO000::ResolveEntry(&library_, "QxSim_SmBusLog", log_, status);
    nQXHALVEK100::nQXKAVO000::ResolveEntry(&library_, "QxSim_SmBusClearLog", clearLog_, status);
    if (clearLog_ != nullptr) clearLog_();
  }
  ~StandInProbe() { nQXHALVEK100::nQXKAVO000::ReleaseLibrary(&library_); }
  StandInProbe(const StandInProbe&) = delete;
  StandInProbe& operator=(const StandInProbe&) = delete;

  bool Loaded() const { return count_ != nullptr && log_ != nullptr && clearLog_ != nullptr; }
  uint64_t Calls(const char* entryPoint) const { return count_ != nullptr ? count_(entryPoint) : 0; }
  void ClearLog() const {
    if (clearLog_ != nullptr) clearLog_();
  }

  // The log's lines since the last clear, oldest first.
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    if (log_ == nullptr) return lines;
    std::string text;
    for (uint32_t needed = log_(nullptr, 0); needed > text.size(); needed = log_(&text[0], needed)) {
      text.assign(needed, '\0');
    }
    text.resize(text.size() - 1);  // the terminator
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  using tCallCount = uint64_t (*)(const char*);
  using tLog = uint32_t (*)(char*, uint32_t);
  using tClearLog = void (*)();
  nQXHALVEK100::nQXKAVO000::tLibrary library_ = {};
  tCallCount count_ = nullptr;
  tLog log_ = nullptr;
  tClearLog clearLog_ = nullptr;
};

}  // namespace qxtest
