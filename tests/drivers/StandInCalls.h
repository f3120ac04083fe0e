// Reads a stand-in's call counters (QxSim_CallCount), holding its own
// reference to the stand-in so that its counters outlive any wrapper.
#pragma once

#include <cstdint>

#include "qxkavo/quarks/library.h"

namespace qxtest {

class StandInCalls {
 public:
  explicit StandInCalls(const char* libraryName) {
    nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
    nQXHALVEK100::nQXKAVO000::OpenLibrary(libraryName, &library_, status);
    nQXHALVEK100::nQXKAVO000::ResolveEntry(&library_, "QxSim_CallCount", count_, status);
  }
  ~StandInCalls() { nQXHALVEK100::nQXKAVO000::ReleaseLibrary(&library_); }
  StandInCalls(const StandInCalls&) = delete;
  StandInCalls& operator=(const StandInCalls&) = delete;

  bool Loaded() const { return count_ != nullptr; }
  uint64_t operator()(const char* entryPoint) const { return count_ != nullptr ? count_(entryPoint) : 0; }

 private:
  using tCallCount = uint64_t (*)(const char*);
  nQXHALVEK100::nQXKAVO000::tLibrary library_ = {};
  tCallCount count_ = nullptr;
};

}  // namespace qxtest
