// System models and descriptions of the chassis device tests. Readings are
// given as raw register words and plain numbers so that every expected value
// is exact.
#pragma once

#include <string>
#include <vector>

#include "tests/chassis/ChassisTestSystem.h"

namespace chassistest {

// A 300-byte identification text: longer than the 255-byte block the
// Cypress-managed chassis reads it into.
inline std::string LongText() {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "0123456789";
  return text;
}

// ---------------------------------------------------------------------------
// Cypress-managed chassis

// Primary management device at 0x58, every register raw:
//   rails present +12 V, -12 V, +5 V (mask 0x0E; +3.3 V absent): 192, 205,
//   and 192 with a fraction byte of 0x80 (half a count less);
//   two primary sensors (mask 0x03): words 0x00FF (-1.0) and 0x4019 (25.25);
//   fans at bit positions 1, 3 and 5 (mask 0x2A), speeds readable at 1 and 3
//   (mask 0x0A), tachometer counts 2700 and 0, fan status bits 0xFF08 (the
//   fan at position 3 failed; the high byte is not looked at).
inline std::string CypressPrimaryDevice() {
  return R"({"type": "chassisManager", "registers": {
      "0x01": {"text": "Quovix"}, "0x02": {"text": "PXIe-1092"}, "0x03": {"text": ")" +
         LongText() + R"("},
      "0x40": "0x0E", "0x20": 192, "0x21": "0x80C0", "0x22": 192, "0x23": 205,
      "0x54": 3, "0x2C": "0x00FF", "0x2D": "0x4019",
      "0x43": "0x2A", "0x60": "0x0A", "0x26": 2700, "0x28": 0, "0x2A": 1000, "0x45": "0xFF08"}})";
}

// Secondary management device at 0x5C: one sensor (mask 0x01), word 0xC01E
// (30 - 0.25), thresholds 70 and 0xFB (-5).
inline std::string CypressSecondaryDevice() {
  return R"({"type": "chassisManagerSecondary", "registers": {
      "0x40": 1, "0x20": "0xC01E", "0x44": 70, "0x48": "0xFB"}})";
}

// Two chassis of the same model with the same management devices: one
// reached through the SMBus library, one through the PXISA plug-in.
inline std::string CypressModel(bool withSecondary = true, const std::string& moreComponents = "",
                                const std::string& faults = "") {
  const std::string devices = CypressPrimaryDevice() + (withSecondary ? ", " + CypressSecondaryDevice() : "");
  return R"({
  "components": [
    {"handle": "0x100", "kind": 2, "vendor": "Quovix", "model": "PXIe-1092", "resourceName": "PXIChassis1",
     "monitorable": 1, "systemModule": "QXSMBUS::CHASSIS1"},
    {"handle": "0x101", "kind": 2, "vendor": "Quovix", "model": "PXIe-1092", "resourceName": "PXIChassis2",
     "monitorable": 1, "systemModule": "Acme##AX-1000##slot1##ACME::CHASSIS2"})" +
         moreComponents + R"(],
  "smbus": {"buses": [
    {"name": "QXSMBUS::CHASSIS1", "devices": [)" +
         devices + R"(]},
    {"name": "ACME::CHASSIS2", "devices": [)" +
         devices + R"(]}]},
  "pxisa": {"modules": [{"vendor": "Acme", "model": "AX-1000", "count": 1, "bus": "ACME::CHASSIS2"}]},
  "faults": {)" + faults +
         "}}";
}

inline std::vector<tDescription> CypressDescriptions() {
  return {
      ChassisDescription("pxie-1092.ini", "PXIe-1092", "Cypress", "1", "TempMin=32793\nTempMax=70"),
      ChassisDescription("no-cmc.ini", "PXIe-1092-NOCMC", nullptr, "1", "TempMin=5\nTempMax=70"),
      ChassisDescription("no-tempmin.ini", "PXIe-1092-NOTEMPMIN", "Cypress", "1", "TempMax=70"),
      ChassisDescription("unsupported.ini", "PXIe-1092-UNSUPPORTED", "Cypress", "0", "TempMin=5\nTempMax=70"),
      ChassisDescription("stellaris.ini", "PXIe-1095", "Stellaris", "1", "MonitoringOptions=40"),
  };
}

// A further chassis on the bus of chassis 1, as a component entry.
inline std::string ExtraChassis(const std::string& handle, const std::string& name, const std::string& model,
                                const std::string& monitorable = "1") {
  return R"(, {"handle": ")" + handle + R"(", "kind": 2, "vendor": "Quovix", "model": ")" + model +
         R"(", "resourceName": ")" + name + R"(", "monitorable": )" + monitorable +
         R"(, "systemModule": "QXSMBUS::CHASSIS1"})";
}

// ---------------------------------------------------------------------------
// Stellaris-managed chassis

// The controller of chassis "PXIChassis3", reached by its system module
// descriptor and at 10.1.2.3: three sensors, five rails (the last one 24 V,
// of no known kind), three fans (the third with a 300-byte name and an empty
// setpoint range; the second without a status value of its own).
inline std::string StellarisController(const std::string& moreAttributes = "") {
  return R"({"addresses": ["QXSMBUS::CHASSIS3", "10.1.2.3"], "attributes": {
       "0x20000000": 3, "0x20400100": 5, "0x20000200": 3,
       "0x10100001": ["Intake Left", "exhaust right", "Board"],
       "0x40100002": [31.5, 42.0, 38.25], "0x40100005": [70.0, 80.0, 75.0], "0x40100006": [0.0, 5.0, -5.0],
       "0x10500101": ["12V", "-12V", "5V", "3.3V", "24V"],
       "0x40500102": [12.05, -11.98, 5.01, 3.31, 24.2], "0x40500109": [12.0, -12.0, 5.0, 3.3, 24.0],
       "0x40500105": [12.6, -11.4, 5.25, 3.465, 25.2], "0x40500106": [11.4, -12.6, 4.75, 3.135, 22.8],
       "0x10100201": ["Fan 1", "Fan 2", ")" +
         LongText() + R"("],
       "0x20100202": [2400, 2410, 2395], "0x20000211": [1, 2, 3],
       "0x20100204": [3000, 1000, 4000], "0x20100205": [5000, 5000, 4000], "0x20100206": [1000, 1000, 4000],
       "0x20100217": [0, {"error": -313116}, 7], "0x2010020D": [0, 4, 0], "0x2010020C": [0, 0, 0, 0, 1],
       "0x10400502": "PXIe-1095 CMC", "0x10400507": "SN 0451", "0x10400700": "1.4.2",
       "0x10800920": "Stellaris CMC")" +
         moreAttributes + "}}";
}

// The system module of "PXIChassis3": the maker's own, with firmware
// 0x12060100, the oldest that may be monitored.
inline std::string StellarisModel(const std::string& moreComponents = "", const std::string& moreControllers = "",
                                  const std::string& moduleVersion = "0x12060100", const std::string& faults = "") {
  return R"({
  "components": [
    {"handle": "0x300", "kind": 2, "vendor": "Quovix", "model": "PXIe-1095", "resourceName": "PXIChassis3",
     "monitorable": 1, "systemModule": "QXSMBUS::CHASSIS3"})" +
         moreComponents + R"(],
  "smbus": {"buses": [
    {"name": "QXSMBUS::CHASSIS3", "systemModule": {"vendorId": "0xF0E1", "deviceId": "0x05A1", "version": ")" +
         moduleVersion + R"("}},
    {"name": "QXSMBUS::OTHERMAKER", "systemModule": {"vendorId": "0x1234", "deviceId": "0x05A1", "version": 7}}]},
  "pxisa": {"modules": [{"vendor": "Acme", "model": "AX-1000", "count": 1, "bus": "ACME::CHASSIS4"}]},
  "cmc": [)" + StellarisController() +
         moreControllers + R"(],
  "faults": {)" + faults +
         "}}";
}

inline std::vector<tDescription> StellarisDescriptions() {
  return {
      ChassisDescription("pxie-1095.ini", "PXIe-1095", "Stellaris", "1", "MonitoringOptions=40"),
      ChassisDescription("disabled.ini", "PXIe-1095-DISABLED", "Stellaris", "1", "MonitoringOptions=0"),
      ChassisDescription("no-options.ini", "PXIe-1095-NOOPTIONS", "Stellaris", "1", ""),
      ChassisDescription("other-cmc.ini", "PXIe-1095-OTHER", "Stellaris-2", "1", "MonitoringOptions=40"),
      ChassisDescription("pxie-1092.ini", "PXIe-1092", "Cypress", "1", "TempMin=5\nTempMax=70"),
  };
}

// A further Stellaris-managed chassis entry with its own controller address.
inline std::string ExtraStellarisChassis(const std::string& handle, const std::string& name, const std::string& model,
                                         const std::string& systemModule) {
  return R"(, {"handle": ")" + handle + R"(", "kind": 2, "vendor": "Quovix", "model": ")" + model +
         R"(", "resourceName": ")" + name + R"(", "monitorable": 1, "systemModule": ")" + systemModule + R"("})";
}

// ---------------------------------------------------------------------------
// Monitor module

// A PXI chassis with a monitor module at PCI 7:15.0, a second configured
// module at 7:16.0 that the finder does not list, and, ahead of the monitor
// module, an item of another product at the same location.
inline std::string MonitorModuleModel(const std::string& finderItems = "", const std::string& faults = "") {
  const std::string items = !finderItems.empty() ? finderItems : R"(
    {"product": 4660, "bus": 7, "device": 15, "function": 0},
    {"product": "0xF001", "bus": 7, "device": 15, "function": 0, "attributes": {
       "0xF0010064": 4, "0xF00100C8": 2, "0xF001012C": 2,
       "0xF0010258": "PXI-2090 Monitor", "0xF0010262": "SN 7781",
       "0xF001044C": [12.02, -12.01, 4.99, 3.30], "0xF0010456": [12.0, -12.0, 5.0, 3.3],
       "0xF0010460": [11.4, -12.6, 4.75, 3.135], "0xF001046A": [12.6, -11.4, 5.25, 3.465],
       "0xF00104B0": [28.0, 33.5], "0xF00104BA": [60.0, 65.0], "0xF00104C4": [0.0, 5.0],
       "0xF0010514": [1800, 1790], "0xF001051E": [1, 0]}})";
  return R"({
  "components": [
    {"handle": "0x400", "kind": 2, "vendor": "Quovix", "model": "PXI-1045", "resourceName": "PXIChassis5",
     "monitorable": 1},
    {"handle": "0x410", "kind": 512, "vendor": "Quovix", "model": "PXI-2090", "resourceName": "PXI5Slot9",
     "monitorable": 1, "pci": {"bus": 7, "device": 15, "function": 0}, "chassis": "0x400"},
    {"handle": "0x420", "kind": 512, "vendor": "Quovix", "model": "PXI-2090", "resourceName": "PXI5Slot10",
     "monitorable": 1, "pci": {"bus": 7, "device": 16, "function": 0}, "chassis": "0x400"}],
  "finder": [)" +
         items + R"(],
  "faults": {)" + faults +
         "}}";
}

// ---------------------------------------------------------------------------
// One system with every kind: the Cypress-managed PXIChassis1, the
// Stellaris-managed PXIChassis3 (also at 10.1.2.3), the PXI chassis
// PXIChassis5 with the monitor module PXI5Slot9, and the name "Shared1"
// carried both by a Cypress-managed chassis and by a second monitor module.
// moreComponents: further chassis or modules, each as ExtraChassis gives one.
inline std::string CombinedModel(const std::string& moreComponents = "") {
  return R"({
  "components": [
    {"handle": "0x100", "kind": 2, "vendor": "Quovix", "model": "PXIe-1092", "resourceName": "PXIChassis1",
     "monitorable": 1, "systemModule": "QXSMBUS::CHASSIS1"},
    {"handle": "0x110", "kind": 2, "vendor": "Quovix", "model": "PXIe-1092", "resourceName": "Shared1",
     "monitorable": 1, "systemModule": "QXSMBUS::CHASSIS1"},
    {"handle": "0x300", "kind": 2, "vendor": "Quovix", "model": "PXIe-1095", "resourceName": "PXIChassis3",
     "monitorable": 1, "systemModule": "QXSMBUS::CHASSIS3"},
    {"handle": "0x400", "kind": 2, "vendor": "Quovix", "model": "PXI-1045", "resourceName": "PXIChassis5",
     "monitorable": 1},
    {"handle": "0x410", "kind": 512, "vendor": "Quovix", "model": "PXI-2090", "resourceName": "PXI5Slot9",
     "monitorable": 1, "pci": {"bus": 7, "device": 15, "function": 0}, "chassis": "0x400"},
    {"handle": "0x430", "kind": 512, "vendor": "Quovix", "model": "PXI-2090", "resourceName": "SHARED1",
     "monitorable": 1, "pci": {"bus": 7, "device": 17, "function": 0}, "chassis": "0x400"})" +
         moreComponents + R"(],
  "smbus": {"buses": [
    {"name": "QXSMBUS::CHASSIS1", "devices": [)" +
         CypressPrimaryDevice() + ", " + CypressSecondaryDevice() + R"(]},
    {"name": "QXSMBUS::CHASSIS3", "systemModule": {"vendorId": "0xF0E1", "deviceId": "0x05A1",
                                                   "version": "0x12060100"}}]},
  "cmc": [)" + StellarisController() +
         R"(],
  "finder": [
    {"product": "0xF001", "bus": 7, "device": 15, "function": 0, "attributes": {
       "0xF0010064": 4, "0xF00100C8": 2, "0xF001012C": 2,
       "0xF0010258": "PXI-2090 Monitor", "0xF0010262": "SN 7781",
       "0xF001044C": [12.02, -12.01, 4.99, 3.30], "0xF0010456": [12.0, -12.0, 5.0, 3.3],
       "0xF0010460": [11.4, -12.6, 4.75, 3.135], "0xF001046A": [12.6, -11.4, 5.25, 3.465],
       "0xF00104B0": [28.0, 33.5], "0xF00104BA": [60.0, 65.0], "0xF00104C4": [0.0, 5.0],
       "0xF0010514": [1800, 1790], "0xF001051E": [1, 0]}},
    {"product": "0xF001", "bus": 7, "device": 17, "function": 0, "attributes": {"0xF001012C": 1,
       "0xF0010514": [1500]}}]
})";
}

}  // namespace chassistest
