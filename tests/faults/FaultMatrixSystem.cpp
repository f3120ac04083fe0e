#include "tests/faults/FaultMatrixSystem.h"

#include <cstdio>
#include <filesystem>

#include "qxhalvek.h"
#include "tests/support/TestRegistry.h"

namespace faultmatrix {
namespace {

struct tPartInfo {
  tPart part;
  const char* name;
  uint32_t options;
  std::vector<tStep> reads;  // every step between the open and the close
};

// The reads reach every vendor entry point that the part's device calls.
const std::vector<tPartInfo>& PartTable() {
  static const std::vector<tPartInfo> table = {
      {tPart::kController, "PXI0::CTRL", 0,
       {U32(QXHALVEK_ATTR_DEVICE_TYPE), STR(QXHALVEK_ATTR_MODEL), D64(QXHALVEK_ATTR_CONTROLLER_TEMPERATURE)}},
      {tPart::kCypressSmBus, "PXIChassis1", 0,
       {STR(QXHALVEK_ATTR_CMC_ID_STRING_1), U32(QXHALVEK_ATTR_RAIL_COUNT), D64(QXHALVEK_ATTR_RAIL_VOLTAGE),
        U32(QXHALVEK_ATTR_SENSOR_COUNT), D64(QXHALVEK_ATTR_SENSOR_TEMPERATURE),
        D64(QXHALVEK_ATTR_SENSOR_UPPER_THRESHOLD, 2), U32(QXHALVEK_ATTR_FAN_COUNT), U32(QXHALVEK_ATTR_FAN_SPEED),
        U32(QXHALVEK_ATTR_FAN_STATUS)}},
      {tPart::kCypressPlugIn, "PXIChassis2", 0,
       {STR(QXHALVEK_ATTR_CMC_ID_STRING_1), U32(QXHALVEK_ATTR_RAIL_COUNT), D64(QXHALVEK_ATTR_RAIL_VOLTAGE),
        U32(QXHALVEK_ATTR_SENSOR_COUNT), D64(QXHALVEK_ATTR_SENSOR_TEMPERATURE),
        D64(QXHALVEK_ATTR_SENSOR_UPPER_THRESHOLD, 2), U32(QXHALVEK_ATTR_FAN_COUNT), U32(QXHALVEK_ATTR_FAN_SPEED),
        U32(QXHALVEK_ATTR_FAN_STATUS)}},
      {tPart::kStellaris, "PXIChassis3", 0,
       {STR(QXHALVEK_ATTR_MODEL), U32(QXHALVEK_ATTR_SENSOR_COUNT), D64(QXHALVEK_ATTR_SENSOR_TEMPERATURE),
        STR(QXHALVEK_ATTR_SENSOR_NAME), U32(QXHALVEK_ATTR_FAN_STATUS), SetU32(QXHALVEK_ATTR_FAN_SETTING)}},
      {tPart::kStellarisNetwork, "10.1.2.3", QXHALVEK_OPEN_ALLOW_NETWORK,
       {STR(QXHALVEK_ATTR_MODEL), U32(QXHALVEK_ATTR_SENSOR_COUNT), D64(QXHALVEK_ATTR_SENSOR_TEMPERATURE),
        STR(QXHALVEK_ATTR_SENSOR_NAME), U32(QXHALVEK_ATTR_FAN_STATUS), SetU32(QXHALVEK_ATTR_FAN_SETTING)}},
      {tPart::kMonitorModule, "PXI5Slot9", 0,
       {STR(QXHALVEK_ATTR_MODEL), STR(QXHALVEK_ATTR_CMC_ID_STRING_1), U32(QXHALVEK_ATTR_RAIL_COUNT),
        D64(QXHALVEK_ATTR_RAIL_VOLTAGE), D64(QXHALVEK_ATTR_SENSOR_TEMPERATURE), U32(QXHALVEK_ATTR_FAN_SPEED)}},
  };
  return table;
}

const tPartInfo& Info(tPart part) {
  for (const tPartInfo& info : PartTable()) {
    if (info.part == part) return info;
  }
  return PartTable().front();
}

const char* KindName(tStepKind kind) {
  switch (kind) {
    case tStepKind::kOpen: return "open";
    case tStepKind::kGetU32: return "GetU32";
    case tStepKind::kGetD64: return "GetD64";
    case tStepKind::kGetSTR: return "GetSTR";
    case tStepKind::kSetU32: return "SetU32";
    case tStepKind::kClose: return "close";
  }
  return "?";
}

// Description files of every part in the folders the database scans.
void WriteDescriptions(const std::string& base) {
  const std::string chassis = base + "/PXIe Chassis";
  const std::string modules = base + "/PXIe System Modules";
  std::filesystem::create_directories(chassis);
  std::filesystem::create_directories(modules);
  qxtest::WriteTextFile(chassis + "/pxie-1092.ini",
                        "[Chassis]\nVendor=Quovix\nModel=PXIe-1092\nSupportsHalvek=1\nCMCType=Cypress\n\n"
                        "[Halvek]\nTempMin=5\nTempMax=70\n");
  qxtest::WriteTextFile(chassis + "/pxie-1095.ini",
                        "[Chassis]\nVendor=Quovix\nModel=PXIe-1095\nSupportsHalvek=1\nCMCType=Stellaris\n\n"
                        "[Halvek]\nMonitoringOptions=40\n");
  qxtest::WriteTextFile(modules + "/controller.ini",
                        "[ModuleParams]\nModuleStyle = Embedded\n[ModuleId]\nVendor = Halvek\nModel = PXIe-7710\n"
                        "SupportsHalvek = 1\n[Halvek]\nSupportsTempCRC = 1\n");
}

}  // namespace

const std::vector<tPart>& AllParts() {
  static const std::vector<tPart> parts = [] {
    std::vector<tPart> list;
    for (const tPartInfo& info : PartTable()) list.push_back(info.part);
    return list;
  }();
  return parts;
}

const char* PartName(tPart part) { return Info(part).name; }

int32_t OpenPart(tPart part, uint32_t* handle) {
  return QxHalvek_OpenSession_Advanced(Info(part).name, Info(part).options, handle);
}

int32_t Perform(uint32_t handle, const tStep& step) {
  switch (step.kind) {
    case tStepKind::kGetU32: {
      uint32_t value = 0;
      return QxHalvek_GetIndexedAttributeU32(handle, step.attribute, step.index, &value);
    }
    case tStepKind::kGetD64: {
      double value = 0.0;
      return QxHalvek_GetIndexedAttributeD64(handle, step.attribute, step.index, &value);
    }
    case tStepKind::kGetSTR: {
      char text[512] = {};
      uint32_t size = sizeof text;
      return QxHalvek_GetIndexedAttributeSTR(handle, step.attribute, step.index, text, &size);
    }
    case tStepKind::kSetU32: return QxHalvek_SetIndexedAttributeU32(handle, step.attribute, step.index, 2);
    case tStepKind::kOpen:
    case tStepKind::kClose: break;
  }
  return QXHALVEK_SUCCESS;
}

bool operator==(const tStep& left, const tStep& right) {
  return left.kind == right.kind && left.attribute == right.attribute && left.index == right.index;
}

std::ostream& operator<<(std::ostream& out, const tStep& step) {
  out << KindName(step.kind);
  if (step.kind != tStepKind::kOpen && step.kind != tStepKind::kClose) {
    char attribute[16];
    std::snprintf(attribute, sizeof attribute, "0x%X", static_cast<unsigned>(step.attribute));
    out << "(" << attribute << ", " << step.index << ")";
  }
  return out;
}

std::ostream& operator<<(std::ostream& out, const tOutcome& outcome) {
  if (outcome.code == 0) return out << "every step answered";
  return out << outcome.step << " failed with " << outcome.code;
}

tStep OpenStep() { return {tStepKind::kOpen, 0, 0}; }
tStep CloseStep() { return {tStepKind::kClose, 0, 0}; }
tStep U32(uint32_t attribute, uint32_t index) { return {tStepKind::kGetU32, attribute, index}; }
tStep D64(uint32_t attribute, uint32_t index) { return {tStepKind::kGetD64, attribute, index}; }
tStep STR(uint32_t attribute, uint32_t index) { return {tStepKind::kGetSTR, attribute, index}; }
tStep SetU32(uint32_t attribute, uint32_t index) { return {tStepKind::kSetU32, attribute, index}; }

tFaultSystem::tFaultSystem(const std::string& faultsJson) : model_(ModelJson(faultsJson)) {
  WriteDescriptions(folder_.Path());
  qxtest::UseRegistryText(folder_.File("system.reg"),
                          qxtest::ResourceManagerKeyText(folder_.Path()) +
                              "\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\PXISA\\Services\\System Modules\\Acme\\AX-1000]\n"
                              "\"Library\"=\"qxpxisaplugin.dll\"\n");
}

void tFaultSystem::UseFaults(const std::string& faultsJson) { model_.Replace(ModelJson(faultsJson)); }

std::string tFaultSystem::ModelJson(const std::string& faultsJson) {
  // The Cypress-managed chassis's management devices, raw registers only.
  const std::string cypressDevices = R"(
      {"type": "chassisManager", "registers": {
        "0x01": {"text": "Quovix"}, "0x02": {"text": "PXIe-1092"}, "0x03": {"text": "SN-0042"},
        "0x40": "0x0E", "0x20": 192, "0x21": 192, "0x22": 192, "0x23": 205,
        "0x54": 3, "0x2C": "0x00FF", "0x2D": "0x4019",
        "0x43": "0x2A", "0x60": "0x0A", "0x26": 2700, "0x28": 0, "0x2A": 1000, "0x45": "0xFF08"}},
      {"type": "chassisManagerSecondary", "registers": {"0x40": 1, "0x20": "0xC01E", "0x44": 70, "0x48": "0xFB"}})";
  return R"({
  "components": [
    {"handle": "0x1000", "kind": 20, "vendor": "Halvek", "model": "PXIe-7710", "resourceName": "PXI0::CTRL",
     "monitorable": 1},
    {"handle": "0x100", "kind": 2, "vendor": "Quovix", "model": "PXIe-1092", "resourceName": "PXIChassis1",
     "monitorable": 1, "systemModule": "QXSMBUS::CHASSIS1"},
    {"handle": "0x101", "kind": 2, "vendor": "Quovix", "model": "PXIe-1092", "resourceName": "PXIChassis2",
     "monitorable": 1, "systemModule": "Acme##AX-1000##slot1##ACME::CHASSIS2"},
    {"handle": "0x300", "kind": 2, "vendor": "Quovix", "model": "PXIe-1095", "resourceName": "PXIChassis3",
     "monitorable": 1, "systemModule": "QXSMBUS::CHASSIS3"},
    {"handle": "0x400", "kind": 2, "vendor": "Quovix", "model": "PXI-1045", "resourceName": "PXIChassis5",
     "monitorable": 1},
    {"handle": "0x410", "kind": 512, "vendor": "Quovix", "model": "PXI-2090", "resourceName": "PXI5Slot9",
     "monitorable": 1, "pci": {"bus": 7, "device": 15, "function": 0}, "chassis": "0x400"}],
  "smbus": {"buses": [
    {"name": "QXSMBUS::SYSTEM", "devices": [
      {"type": "switch", "address": "0xE0", "sensorChannel": 4},
      {"type": "temperatureSensor", "address": "0x98", "temperature": 45.5, "behindSwitch": true,
       "pec": "optional"}]},
    {"name": "QXSMBUS::CHASSIS1", "devices": [)" +
         cypressDevices + R"(]},
    {"name": "ACME::CHASSIS2", "devices": [)" +
         cypressDevices + R"(]},
    {"name": "QXSMBUS::CHASSIS3", "systemModule": {"vendorId": "0xF0E1", "deviceId": "0x05A1",
                                                   "version": "0x12060100"}}]},
  "pxisa": {"modules": [{"vendor": "Acme", "model": "AX-1000", "count": 1, "bus": "ACME::CHASSIS2"}]},
  "cmc": [{"addresses": ["QXSMBUS::CHASSIS3", "10.1.2.3"], "attributes": {
     "0x20000000": 2, "0x20400100": 2, "0x20000200": 2,
     "0x10100001": ["Intake", "Exhaust"], "0x40100002": [31.5, 42.0], "0x40100005": [70.0, 80.0],
     "0x40100006": [0.0, 5.0], "0x10500101": ["12V", "5V"], "0x40500102": [12.05, 5.01],
     "0x40500109": [12.0, 5.0], "0x40500105": [12.6, 5.25], "0x40500106": [11.4, 4.75],
     "0x10100201": ["Fan 1", "Fan 2"], "0x20100202": [2400, 2410], "0x20000211": [1, 2],
     "0x20100204": [3000, 1000], "0x20100205": 5000, "0x20100206": 1000,
     "0x20100217": [0, 0], "0x2010020D": [0, 0], "0x2010020C": [0, 0],
     "0x10400502": "PXIe-1095 CMC", "0x10400507": "SN 0451", "0x10400700": "1.4.2",
     "0x10800920": "Stellaris CMC"}}],
  "finder": [
    {"product": "0xF001", "bus": 7, "device": 15, "function": 0, "attributes": {
       "0xF0010064": 4, "0xF00100C8": 2, "0xF001012C": 2,
       "0xF0010258": "PXI-2090 Monitor", "0xF0010262": "SN 7781",
       "0xF001044C": [12.02, -12.01, 4.99, 3.30], "0xF0010456": [12.0, -12.0, 5.0, 3.3],
       "0xF0010460": [11.4, -12.6, 4.75, 3.135], "0xF001046A": [12.6, -11.4, 5.25, 3.465],
       "0xF00104B0": [28.0, 33.5], "0xF00104BA": [60.0, 65.0], "0xF00104C4": [0.0, 5.0],
       "0xF0010514": [1800, 1790], "0xF001051E": [1, 0]}}],
  "faults": )" + faultsJson +
         "}";
}

tOutcome Exercise(tPart part) {
  const tPartInfo& info = Info(part);
  uint32_t handle = 0;
  const int32_t opened = OpenPart(part, &handle);
  if (opened < 0) return {OpenStep(), opened};
  tOutcome outcome = {CloseStep(), QXHALVEK_SUCCESS};
  for (const tStep& step : info.reads) {
    const int32_t code = Perform(handle, step);
    if (code < 0 && outcome.code == 0) outcome = {step, code};
  }
  const int32_t closed = QxHalvek_CloseSession(handle);
  if (closed < 0 && outcome.code == 0) outcome = {CloseStep(), closed};
  return outcome;
}

}  // namespace faultmatrix
