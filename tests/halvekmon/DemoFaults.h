// Faults of the demo system (sim/demo) that lose a part while a monitor
// runs, each a change of its system model, for the tests that make them
// happen under the exporter and --watch.
#pragma once

#include <initializer_list>
#include <ostream>
#include <nlohmann/json.hpp>

#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {

inline nlohmann::json DemoModel() {
  return nlohmann::json::parse(ReadWholeFile(FixturePath("../../sim/demo/system.json")), nullptr, true, true);
}

// ---- The faults, each a change of the demo model ---------------------------

inline void RemoveStellarisController(nlohmann::json& model) { model["cmc"][0]["addresses"] = {"nowhere"}; }

inline void RenameCypressBus(nlohmann::json& model) {
  for (nlohmann::json& bus : model["smbus"]["buses"]) {
    if (bus["name"] == "QXSMBUS::CHASSIS1") bus["name"] = "QXSMBUS::GONE";
  }
}

inline void FailEvery(nlohmann::json& model, std::initializer_list<const char*> entryPoints, int code) {
  for (const char* entryPoint : entryPoints) model["faults"][entryPoint] = {{{"result", code}}};
}

inline void FailEveryCmcRead(nlohmann::json& model) {
  FailEvery(model, {"QxCmcApi_GetAttributeString", "QxCmcApi_GetAttributeD64", "QxCmcApi_GetAttributeU32"}, -4711);
}

inline void FailEverySmBusRead(nlohmann::json& model) {
  FailEvery(model, {"QXSMBusReadByte", "QXSMBusReadWord", "QXSMBusReadBlock", "QXSMBusReceiveByte"}, -4711);
}

inline void FailConfigurationListing(nlohmann::json& model) {
  FailEvery(model, {"QxPxiCfgApi_GetComponentList"}, -1074);
}

// The Stellaris chassis's intake temperature alone says its device is
// removed: that one code is enough, though every other reading answers.
inline void RemoveDeviceUnderOneReading(nlohmann::json& model) {
  model["faults"]["QxCmcApi_GetAttributeD64"] = {{{"result", -52020}, {"attribute", "0x40100002"}, {"index", 0}}};
}

struct tFault {
  const char* name;
  const char* resource;  // the part that is lost; null when the configuration listing fails instead
  void (*apply)(nlohmann::json& model);
  int code;  // what the part (or the listing) is down with
};

// Test names and messages show the fault by its name.
inline void PrintTo(const tFault& fault, std::ostream* out) { *out << fault.name; }

inline const tFault kFaults[] = {
    {"StellarisControllerRemoved", "PXIChassis2", RemoveStellarisController, -319006},
    {"CypressBusRenamed", "PXIChassis1", RenameCypressBus, -319003},
    {"EveryCmcReadFailing", "PXIChassis2", FailEveryCmcRead, -4711},
    {"EverySmBusReadFailing", "PXIChassis1", FailEverySmBusRead, -4711},
    {"ConfigurationListingFailing", nullptr, FailConfigurationListing, -1074},
    {"OneReadingSaysTheDeviceIsRemoved", "PXIChassis2", RemoveDeviceUnderOneReading, -52020},
};

}  // namespace qxtest
