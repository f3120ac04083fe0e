// System models of the SMBus tests.
#pragma once

#include <string>

namespace qxtest {

// The controller's system bus (a switch with the temperature sensor behind
// it), a chassis bus with both management devices, a bus of another maker's
// system module, and a bus whose name holds "##"; one PXISA vendor whose
// plug-in serves the chassis bus, and a model it reports no module for.
inline std::string SmBusModel(const std::string& faults = "") {
  return std::string(R"({
  "smbus": {"buses": [
    {"name": "QXSMBUS::SYSTEM",
     "devices": [{"type": "switch"},
                 {"type": "temperatureSensor", "temperature": 45.5, "pec": "required", "behindSwitch": true}]},
    {"name": "QXSMBUS::CHASSIS1",
     "systemModule": {"vendorId": "0xF0E1", "deviceId": "0x05A1", "version": "0x12060100"},
     "devices": [
       {"type": "switch"},
       {"type": "chassisManager",
        "identification": ["Quovix", "PXIe-1092", "SN-0042"],
        "rails": {"+12V": 12.0, "-12V": -12.0, "+5V": 5.0, "+3.3V": 3.3},
        "temperatures": [25.25, -1.0],
        "fans": [{"position": 1, "rpm": 2000},
                 {"position": 3, "rpm": 1800, "failed": true, "speedReadable": false}]},
       {"type": "chassisManagerSecondary", "temperatures": [{"value": 31.5, "upper": 70, "lower": -5}]}]},
    {"name": "QXSMBUS::CHASSIS2",
     "devices": [{"type": "chassisManager", "temperatures": [30]},
                 {"type": "chassisManagerSecondary", "temperatures": [40]}]},
    {"name": "QXSMBUS::OTHERMAKER",
     "systemModule": {"vendorId": "0x1234", "deviceId": "0x05A1", "version": 7}},
    {"name": "QXSMBUS::A##B", "systemModule": {"vendorId": "0xF0E1", "deviceId": "0x05A1", "version": 9}}]},
  "pxisa": {"modules": [
    {"vendor": "Acme", "model": "AX-1000", "count": 1, "bus": "QXSMBUS::CHASSIS1"},
    {"vendor": "Acme", "model": "AX-0", "count": 0, "bus": "QXSMBUS::CHASSIS1"},
    {"vendor": "Acme", "model": "AX-EMPTY", "bus": ""}]},
  "faults": {)") + faults + "}}";
}

}  // namespace qxtest
