#include "sim/common/SimFaults.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace qxsim {
namespace {

struct tCounters {
  std::mutex mutex;
  uint64_t generation = 0;
  // matching calls seen so far, per entry point and rule position
  std::map<std::string, std::vector<uint64_t>> matched;
  std::map<std::string, uint64_t> calls;
};

tCounters& Counters() {
  static tCounters* counters = new tCounters();  // never destroyed: stand-ins may be called during exit
  return *counters;
}

bool IsRuleMember(const std::string& name) {
  return name == "result" || name == "after" || name == "times" || name == "status" || name == "delayMs";
}

bool PassesFilters(const tJson& rule, const tCall& call) {
  for (const auto& member : rule.items()) {
    if (IsRuleMember(member.key())) continue;
    if (!call.Matches(member.key(), member.value())) return false;
  }
  return true;
}

uint64_t CountOr(const tJson& rule, const char* name, uint64_t fallback) {
  const tJson* member = Member(rule, name);
  uint64_t value = 0;
  return member != nullptr && ToU64(*member, value) ? value : fallback;
}

bool ParameterEquals(bool numeric, uint64_t number, const std::string& text, const tJson& wanted) {
  if (numeric) {
    uint64_t value = 0;
    if (ToU64(wanted, value)) return value == number;
    int32_t signedValue = 0;  // a filter may name a negative 32-bit parameter
    return ToI32(wanted, signedValue) && static_cast<uint32_t>(signedValue) == static_cast<uint32_t>(number);
  }
  return wanted.is_string() && EqualsIgnoringCase(wanted.get_ref<const std::string&>(), text);
}
}  // namespace

tCall& tCall::With(const char* name, uint64_t value) {
  parameters_.push_back(tParameter{name, true, value, std::string()});
  return *this;
}

tCall& tCall::With(const char* name, const std::string& text) {
  parameters_.push_back(tParameter{name, false, 0, text});
  return *this;
}

bool tCall::Matches(const std::string& name, const tJson& wanted) const {
  for (const tParameter& parameter : parameters_) {
    if (parameter.name != name) continue;
    if (!wanted.is_array()) return ParameterEquals(parameter.numeric, parameter.number, parameter.text, wanted);
    for (const tJson& alternative : wanted) {
      if (ParameterEquals(parameter.numeric, parameter.number, parameter.text, alternative)) return true;
    }
    return false;
  }
  return false;  // a rule that filters on a parameter the call lacks never fires
}

namespace {
// The fired rule's fault, if it gives a result, and the time it asks the call
// to take first.
struct tFired {
  std::optional<tFault> fault;
  uint64_t delayMs = 0;
};

tFired FiredRule(const tModel& model, const tCall& call) {
  tCounters& counters = Counters();
  std::lock_guard<std::mutex> lock(counters.mutex);
  if (counters.generation != model.generation) {
    counters.generation = model.generation;
    counters.matched.clear();
  }
  ++counters.calls[call.EntryPoint()];

  const tJson* faults = Section(model, kSectionFaults);
  const tJson* listed = faults != nullptr ? Member(*faults, call.EntryPoint()) : nullptr;
  if (listed == nullptr) return {};
  tJson single;
  if (listed->is_object()) single = tJson::array({*listed});  // one rule may stand without a list
  const tJson* rules = listed->is_object() ? &single : listed;
  if (!rules->is_array()) return {};

  std::vector<uint64_t>& matched = counters.matched[call.EntryPoint()];
  matched.resize(rules->size(), 0);
  tFired fired;
  bool decided = false;
  for (size_t position = 0; position < rules->size(); ++position) {
    const tJson& rule = (*rules)[position];
    int32_t result = 0;
    const tJson* resultMember = Member(rule, "result");
    const bool hasResult = resultMember != nullptr && ToI32(*resultMember, result);
    const tJson* delayMember = Member(rule, "delayMs");
    if ((!hasResult && delayMember == nullptr) || !PassesFilters(rule, call)) continue;
    const uint64_t seen = matched[position]++;
    const uint64_t after = CountOr(rule, "after", 0);
    const tJson* times = Member(rule, "times");
    const bool unlimited = times == nullptr;
    const uint64_t limit = CountOr(rule, "times", 0);
    const bool fires = seen >= after && (unlimited || seen - after < limit);
    if (fires && !decided) {
      decided = true;
      fired.delayMs = CountOr(rule, "delayMs", 0);
      if (!hasResult) continue;  // a slow call that then answers normally
      tFault fault;
      fault.result = result;
      if (const tJson* status = Member(rule, "status")) fault.status = *status;
      fired.fault = fault;
    }
  }
  return fired;
}
}  // namespace

std::optional<tFault> InjectedFault(const tModel& model, const tCall& call) {
  const tFired fired = FiredRule(model, call);
  // Outside the counters' lock: a slow call holds up only what waits for it.
  if (fired.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fired.delayMs));
  return fired.fault;
}

uint64_t CallCount(const char* entryPoint) {
  tCounters& counters = Counters();
  std::lock_guard<std::mutex> lock(counters.mutex);
  const auto found = counters.calls.find(entryPoint);
  return found == counters.calls.end() ? 0 : found->second;
}

}  // namespace qxsim
