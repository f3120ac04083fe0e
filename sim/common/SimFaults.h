// Fault injection shared by every stand-in. The model's "faults" object maps
// an exported entry point name to a list of rules:
//   "faults": {"QxPxiCfgApi_GetAttribute": [
//     {"result": -1074, "after": 2, "times": 1, "attribute": 257,
//      "status": {"code": -1074, "component": "cfg", "file": "f.c", "line": 7}}]}
// A rule counts the calls of its entry point that pass its filters (every
// member other than result, after, times and status names a parameter of the
// call, which must equal it; a list means any of). The first "after" of them
// run normally, the next "times" return "result" (without "times": every
// later one). The first rule that fires decides. Counters live in the
// stand-in's process and start again whenever another model is loaded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/common/SimExport.h"
#include "sim/common/SimModel.h"

namespace qxsim {

// The parameters of one call that rules may filter on.
class tCall {
 public:
  explicit tCall(const char* entryPoint) : entryPoint_(entryPoint) {}
  tCall& With(const char* name, uint64_t value);
  tCall& With(const char* name, const std::string& text);

  const char* EntryPoint() const { return entryPoint_; }
  // Whether the call has the parameter and it equals the rule's value.
  bool Matches(const std::string& name, const tJson& wanted) const;

 private:
  struct tParameter {
    std::string name;
    bool numeric;
    uint64_t number;
    std::string text;
  };
  const char* entryPoint_;
  std::vector<tParameter> parameters_;
};

// What a fired rule asks for: the result to return and, when the rule gives
// one, its "status" object (the library status a configuration stand-in
// stores); null otherwise.
struct tFault {
  int32_t result = 0;
  tJson status;
};

// Counts the call and returns the fault to inject, if any rule fires.
std::optional<tFault> InjectedFault(const tModel& model, const tCall& call);

// How many times this process has called the entry point (whether a rule
// fired or not).
uint64_t CallCount(const char* entryPoint);

}  // namespace qxsim

// Defines the entry point through which tests read a stand-in's call
// counters: QxSim_CallCount(name) -> number of calls of that entry point.
#define QXSIM_EXPORT_CALL_COUNTER()                                   \
  QXSIM_EXPORT uint64_t QxSim_CallCount(const char* entryPoint) {     \
    return entryPoint != nullptr ? ::qxsim::CallCount(entryPoint) : 0; \
  }
