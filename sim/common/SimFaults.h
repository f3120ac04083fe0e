// Fault injection shared by every stand-in. The model's "faults" object maps
// an exported entry point name to a list of rules:
//   "faults": {"QxPxiCfgApi_GetAttribute": [
//     {"result": -1074, "after": 2, "times": 1, "attribute": 257,
//      "status": {"code": -1074, "component": "cfg", "file": "f.c", "line": 7}}]}
// A rule counts the calls of its entry point that pass its filters (every
// member other than result, after, times and status names a parameter of the
// call, which must equal it; a list means any of). The first "after" of them
// run normally, the next "times" return "result" (without "times": every
// later one). A rule may ask for "delayMs" as well: the call waits that long
// first (with no "result" it then answers normally). The first rule that
// fires decides. Counters live in the stand-in's process and start again
// whenever another model is loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/common/SimCodes.h"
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

// Counts the call, waits the fired rule's delay, and returns the fault to
// inject, if that rule gives a result.
std::optional<tFault> InjectedFault(const tModel& model, const tCall& call);

// How many times this process has called the entry point (whether a rule
// fired or not).
uint64_t CallCount(const char* entryPoint);

// How an entry point answers with a fault, with a code of its own, or when
// it could not complete (it ran out of memory): with the code itself. The
// configuration stand-in also stores each as its last status.
struct tPlainAnswer {
  int32_t operator()(const tFault& fault) const { return fault.result; }
  int32_t operator()(int32_t code) const { return code; }
  int32_t InternalError() const noexcept { return kInternalError; }
};

// The prologue every entry point shares, so that nothing throws across the C
// boundary: the call, as describe() gives it, is counted against the current
// model's fault rules, and body(model, fault) answers, with the fault that
// fired, if any.
template <typename tDescribe, typename tBody, typename tAnswer = tPlainAnswer>
int32_t Serve(tDescribe&& describe, tBody&& body, tAnswer&& answer = {}) noexcept {
  try {
    const std::shared_ptr<const tModel> model = CurrentModel();
    const std::optional<tFault> fault = InjectedFault(*model, describe());
    return body(*model, fault);
  } catch (...) {
    return answer.InternalError();
  }
}

// The common case of Serve: a fault that fires is the answer, otherwise
// body(model) is.
template <typename tDescribe, typename tBody, typename tAnswer = tPlainAnswer>
int32_t Answer(tDescribe&& describe, tBody&& body, tAnswer&& answer = {}) noexcept {
  return Serve(
      describe,
      [&](const tModel& model, const std::optional<tFault>& fault) -> int32_t {
        if (fault) return answer(*fault);
        return body(model);
      },
      answer);
}

// An entry point that a stand-in offers because the library resolves it, but
// that the library never calls: an injected fault, else kNotSupported.
template <typename tAnswer = tPlainAnswer>
int32_t Unsupported(const char* entryPoint, tAnswer&& answer = {}) noexcept {
  return Answer([&] { return tCall(entryPoint); }, [&](const tModel&) { return answer(kNotSupported); }, answer);
}

}  // namespace qxsim

// Defines the entry point through which tests read a stand-in's call
// counters: QxSim_CallCount(name) -> number of calls of that entry point.
#define QXSIM_EXPORT_CALL_COUNTER()                                   \
  QXSIM_EXPORT uint64_t QxSim_CallCount(const char* entryPoint) {     \
    return entryPoint != nullptr ? ::qxsim::CallCount(entryPoint) : 0; \
  }
