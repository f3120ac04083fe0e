// A WMI data provider whose answers the test writes: property values per
// class and instance, the outcome of each step, the version and the
// administrator check; it counts what the session asked for.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "qxkavo/quarks/osWmiData.h"

namespace qxtest {

struct WmiScript {
  using tValue = nQXHALVEK100::nQXKAVO000::tWmiValue;
  using tOutcome = nQXHALVEK100::nQXKAVO000::tWmiOutcome;

  // (class, instance position, property) -> value; a class's instances are
  // the positions that hold at least one value.
  std::map<std::tuple<std::string, uint32_t, std::string>, tValue> values;
  std::map<std::string, tOutcome> queryOutcomes;  // per class; kOk when absent
  tOutcome connectOutcome = tOutcome::kOk;
  nQXHALVEK100::nQXKAVO000::tApartmentOutcome apartment =
      nQXHALVEK100::nQXKAVO000::tApartmentOutcome::kInitialised;
  bool versionKnown = true;
  uint32_t majorVersion = 5;
  uint32_t minorVersion = 1;
  bool administratorCheckWorks = true;
  bool isAdministrator = true;

  int connects = 0;
  int disconnects = 0;
  int administratorChecks = 0;
  int uninitialisations = 0;
  bool providerDestroyed = false;
  std::vector<std::string> queryTexts;
  std::vector<uint32_t> positions;

  void Set(const std::string& className, uint32_t position, const std::string& property, const tValue& value) {
    values[std::make_tuple(className, position, property)] = value;
  }
  void SetProcessorCount(int32_t count) {
    Set("Win32_ComputerSystem", 0, "NumberOfLogicalProcessors",
        tValue::Signed(tValue::tType::kInt32, count));
  }
  // The raw counters of one processor-counter instance, as decimal strings.
  void SetCounters(uint32_t position, uint64_t timeStamp, uint64_t idleCounter) {
    Set("Win32_PerfRawData_PerfOS_Processor", position, "TimeStamp_Sys100NS", tValue::String(std::to_string(timeStamp)));
    Set("Win32_PerfRawData_PerfOS_Processor", position, "PercentProcessorTime",
        tValue::String(std::to_string(idleCounter)));
  }
  int QueriesOf(const std::string& className) const {
    int count = 0;
    for (const auto& text : queryTexts) count += text.find(" FROM " + className) != std::string::npos;
    return count;
  }
};

class ScriptedWmiProvider final : public nQXHALVEK100::nQXKAVO000::iWmiDataProvider {
 public:
  using tOutcome = nQXHALVEK100::nQXKAVO000::tWmiOutcome;

  explicit ScriptedWmiProvider(std::shared_ptr<WmiScript> script) : script_(std::move(script)) {}
  ~ScriptedWmiProvider() override { script_->providerDestroyed = true; }

  nQXHALVEK100::nQXKAVO000::tApartmentOutcome InitializeApartment() override { return script_->apartment; }
  void UninitializeApartment() override { ++script_->uninitialisations; }

  tOutcome Connect() override {
    if (script_->connectOutcome == tOutcome::kOk) ++script_->connects;
    return script_->connectOutcome;
  }
  void Disconnect() override { ++script_->disconnects; }

  tOutcome ReadInstance(const nQXHALVEK100::nQXKAVO000::tWmiQuery& query, uint32_t position,
                        const char* const* properties, size_t count,
                        nQXHALVEK100::nQXKAVO000::tWmiValue* values) override {
    script_->queryTexts.push_back(query.text);
    script_->positions.push_back(position);
    const auto outcome = script_->queryOutcomes.find(query.className);
    if (outcome != script_->queryOutcomes.end() && outcome->second != tOutcome::kOk) return outcome->second;
    bool instanceExists = false;
    for (const auto& entry : script_->values) {
      instanceExists |= std::get<0>(entry.first) == query.className && std::get<1>(entry.first) == position;
    }
    if (!instanceExists) return tOutcome::kNoInstance;
    for (size_t i = 0; i < count; ++i) {
      const auto found = script_->values.find(std::make_tuple(std::string(query.className), position,
                                                              std::string(properties[i])));
      values[i] = found != script_->values.end() ? found->second : WmiScript::tValue();
    }
    return tOutcome::kOk;
  }

  bool GetOsVersion(uint32_t* major, uint32_t* minor) override {
    *major = script_->majorVersion;
    *minor = script_->minorVersion;
    return script_->versionKnown;
  }

  bool CheckAdministrator(bool* isAdministrator) override {
    ++script_->administratorChecks;
    *isAdministrator = script_->isAdministrator;
    return script_->administratorCheckWorks;
  }

 private:
  std::shared_ptr<WmiScript> script_;
};

}  // namespace qxtest
