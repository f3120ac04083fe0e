// The vendor fault matrix: every entry point of every simulated vendor
// library, failing with a code through the simulator's fault rules or missing
// from a variant build, seen through the exported functions only. Each row
// names the parts that must fail, at which step and with which code; every
// other part of the system must still open and read. LeakSanitizer checks
// that no failure path leaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qxhalvek.h"
#include "tests/faults/FaultMatrixSystem.h"
#include "tests/faults/StandInCounter.h"

namespace faultmatrix {
namespace {

// A code no vendor library gives a meaning of its own: what the library must
// hand on unchanged.
constexpr int32_t kVendorCode = -4711;

using P = tPart;

struct tRow {
  const char* entryPoint;  // the entry point the row fails (or, in a variant, the one missing)
  std::string faults;      // the model's "faults" object; "{}" for a variant
  std::vector<tPart> failing;
  tStep step;  // where each failing part fails
  int32_t code;
};

// {"<entry point>": [<rule>]}
std::string Rule(const char* entryPoint, const std::string& rule) {
  return std::string("{\"") + entryPoint + "\": [" + rule + "]}";
}
std::string Always(const char* entryPoint, const std::string& filters = "") {
  return Rule(entryPoint, "{\"result\": -4711" + (filters.empty() ? "" : ", " + filters) + "}");
}

tRow Fails(const char* entryPoint, const std::string& faults, std::vector<tPart> failing, tStep step,
           int32_t code = kVendorCode) {
  return {entryPoint, faults, std::move(failing), step, code};
}
// A failure the library ignores: every part answers.
tRow Ignored(const char* entryPoint, const std::string& faults) { return {entryPoint, faults, {}, OpenStep(), 0}; }

const std::vector<tPart> kEveryPart = {P::kController,       P::kCypressSmBus,  P::kCypressPlugIn, P::kStellaris,
                                       P::kStellarisNetwork, P::kMonitorModule};

const std::vector<tRow>& CodeRows() {
  static const std::vector<tRow> rows = {
      // PXI configuration library: every open starts with it.
      Fails("QxPxiCfgApi_Initialize", Always("QxPxiCfgApi_Initialize"), kEveryPart, OpenStep()),
      Ignored("QxPxiCfgApi_Finalize", Always("QxPxiCfgApi_Finalize")),
      Fails("QxPxiCfgApi_GetLastStatus",
            R"({"QxPxiCfgApi_GetLastStatus": [{"result": -4711}],
                "QxPxiCfgApi_GetAttribute": [{"result": -1074, "component": "0x100", "attribute": 257}]})",
            {P::kCypressSmBus}, OpenStep(), -1074),
      Ignored("QxPxiCfgApi_ClearStatus", Always("QxPxiCfgApi_ClearStatus")),
      // The controller's type is probed first, for every name.
      Fails("QxPxiCfgApi_GetComponentList", Always("QxPxiCfgApi_GetComponentList", R"("kind": 20)"), kEveryPart,
            OpenStep()),
      Fails("QxPxiCfgApi_GetComponentList", Always("QxPxiCfgApi_GetComponentList", R"("kind": 512)"),
            {P::kCypressSmBus, P::kCypressPlugIn, P::kStellaris, P::kStellarisNetwork, P::kMonitorModule},
            OpenStep()),
      Fails("QxPxiCfgApi_GetComponentList", Always("QxPxiCfgApi_GetComponentList", R"("kind": 2)"),
            {P::kCypressSmBus, P::kCypressPlugIn, P::kStellaris, P::kStellarisNetwork}, OpenStep()),
      Ignored("QxPxiCfgApi_GetComponentList", Rule("QxPxiCfgApi_GetComponentList", R"({"result": -313032, "times": 3})")),
      Ignored("QxPxiCfgApi_GetAttribute",
              Rule("QxPxiCfgApi_GetAttribute", R"({"result": -313032, "times": 3, "attribute": 257})")),
      // A library that never stops asking for a bigger buffer is given up on.
      Fails("QxPxiCfgApi_GetAttribute",
            Rule("QxPxiCfgApi_GetAttribute", R"({"result": -313032, "component": "0x100", "attribute": 257})"),
            {P::kCypressSmBus}, OpenStep(), -313032),
      Fails("QxPxiCfgApi_GetComponentList", Rule("QxPxiCfgApi_GetComponentList", R"({"result": -313032, "kind": 2})"),
            {P::kCypressSmBus, P::kCypressPlugIn, P::kStellaris, P::kStellarisNetwork}, OpenStep(), -313032),
      // The monitoring flag is read into four bytes, with no second round; a failed read of it ends the
      // search through the chassis list for every chassis name.
      Fails("QxPxiCfgApi_GetAttribute",
            Rule("QxPxiCfgApi_GetAttribute", R"({"result": -313032, "component": "0x100", "attribute": 275})"),
            {P::kCypressSmBus, P::kCypressPlugIn, P::kStellaris, P::kStellarisNetwork}, OpenStep(), -313032),
      Fails("QxPxiCfgApi_GetAttribute", Always("QxPxiCfgApi_GetAttribute", R"("component": "0x1000", "attribute": 257)"),
            {P::kController}, OpenStep()),
      Fails("QxPxiCfgApi_GetAttribute", Always("QxPxiCfgApi_GetAttribute", R"("component": "0x100", "attribute": 257)"),
            {P::kCypressSmBus}, OpenStep()),
      Fails("QxPxiCfgApi_GetAttribute", Always("QxPxiCfgApi_GetAttribute", R"("component": "0x101", "attribute": 276)"),
            {P::kCypressPlugIn}, OpenStep()),
      Fails("QxPxiCfgApi_GetAttribute", Always("QxPxiCfgApi_GetAttribute", R"("component": "0x300", "attribute": 276)"),
            {P::kStellaris}, OpenStep()),
      // The monitor module's type is probed before the chassis types, for every name but the controller's.
      Fails("QxPxiCfgApi_GetAttribute", Always("QxPxiCfgApi_GetAttribute", R"("component": "0x410", "attribute": 275)"),
            {P::kCypressSmBus, P::kCypressPlugIn, P::kStellaris, P::kStellarisNetwork, P::kMonitorModule},
            OpenStep()),
      Fails("QxPxiCfgApi_GetAttribute", Always("QxPxiCfgApi_GetAttribute", R"("component": "0x400", "attribute": 257)"),
            {P::kMonitorModule}, STR(QXHALVEK_ATTR_MODEL)),
      Fails("QxPxiCfgApi_GetDeviceBusDevFunc", Always("QxPxiCfgApi_GetDeviceBusDevFunc"), {P::kMonitorModule},
            OpenStep()),
      Fails("QxPxiCfgApi_GetContainingChassis", Always("QxPxiCfgApi_GetContainingChassis"), {P::kMonitorModule},
            STR(QXHALVEK_ATTR_MODEL)),

      // SMBus library: the controller's temperature and the built-in system module path.
      Fails("QXSMBusOpen", Always("QXSMBusOpen", R"("bus": "QXSMBUS::SYSTEM")"), {P::kController}, OpenStep()),
      Fails("QXSMBusOpen", Always("QXSMBusOpen", R"("bus": "QXSMBUS::CHASSIS1")"), {P::kCypressSmBus}, OpenStep()),
      // The firmware check of a module that cannot be asked is skipped.
      Ignored("QXSMBusOpen", Always("QXSMBusOpen", R"("bus": "QXSMBUS::CHASSIS3")")),
      Ignored("QXSMBusClose", Always("QXSMBusClose")),
      Fails("QXSMBusLock", Always("QXSMBusLock"), {P::kController}, D64(QXHALVEK_ATTR_CONTROLLER_TEMPERATURE)),
      Fails("QXSMBusUnlock", Always("QXSMBusUnlock"), {P::kController}, D64(QXHALVEK_ATTR_CONTROLLER_TEMPERATURE)),
      Ignored("QXSMBusGetAttribute", Always("QXSMBusGetAttribute")),
      Fails("QXSMBusSetAttribute", Always("QXSMBusSetAttribute", R"("bus": "QXSMBUS::SYSTEM")"), {P::kController},
            OpenStep()),
      Fails("QXSMBusSetAttribute", Rule("QXSMBusSetAttribute", R"({"result": -4711, "after": 1, "bus": "QXSMBUS::SYSTEM"})"), {P::kController},
            D64(QXHALVEK_ATTR_CONTROLLER_TEMPERATURE)),
      Fails("QXSMBusSetAttribute", Always("QXSMBusSetAttribute", R"("bus": "QXSMBUS::CHASSIS1")"),
            {P::kCypressSmBus}, OpenStep()),
      // A switch that does not answer is taken as absent, and the sensor behind it is not reached.
      Fails("QXSMBusQuickWrite", Always("QXSMBusQuickWrite"), {P::kController},
            D64(QXHALVEK_ATTR_CONTROLLER_TEMPERATURE), -319006),
      Fails("QXSMBusSendByte", Always("QXSMBusSendByte", R"("address": "0x98")"), {P::kController},
            D64(QXHALVEK_ATTR_CONTROLLER_TEMPERATURE)),
      Fails("QXSMBusReceiveByte", Always("QXSMBusReceiveByte"), {P::kController},
            D64(QXHALVEK_ATTR_CONTROLLER_TEMPERATURE)),
      Fails("QXSMBusReadByte", Always("QXSMBusReadByte", R"("command": "0x54")"), {P::kCypressSmBus},
            U32(QXHALVEK_ATTR_SENSOR_COUNT)),
      Fails("QXSMBusReadWord", Always("QXSMBusReadWord", R"("command": "0x22")"), {P::kCypressSmBus},
            D64(QXHALVEK_ATTR_RAIL_VOLTAGE)),
      Fails("QXSMBusReadWord", Always("QXSMBusReadWord", R"("command": "0x45")"), {P::kCypressSmBus},
            U32(QXHALVEK_ATTR_FAN_STATUS)),
      Fails("QXSMBusReadBlock", Always("QXSMBusReadBlock"), {P::kCypressSmBus}, STR(QXHALVEK_ATTR_CMC_ID_STRING_1)),

      // PXISA system-module plug-in.
      Fails("PXISA_SystemModule_GetCount", Always("PXISA_SystemModule_GetCount"), {P::kCypressPlugIn}, OpenStep()),
      Fails("PXISA_SystemModule_SMBusOperation", Always("PXISA_SystemModule_SMBusOperation"), {P::kCypressPlugIn},
            STR(QXHALVEK_ATTR_CMC_ID_STRING_1)),
      Fails("PXISA_SystemModule_SMBusOperation",
            Always("PXISA_SystemModule_SMBusOperation", R"("operation": 6, "command": "0x2C")"), {P::kCypressPlugIn},
            D64(QXHALVEK_ATTR_SENSOR_TEMPERATURE)),

      // Chassis management controller library, reached locally and over the network.
      Fails("QxCmcApi_OpenSession", Always("QxCmcApi_OpenSession", R"("address": "QXSMBUS::CHASSIS3")"),
            {P::kStellaris}, OpenStep()),
      Fails("QxCmcApi_OpenSession", Always("QxCmcApi_OpenSession", R"("address": "10.1.2.3")"),
            {P::kStellarisNetwork}, OpenStep()),
      Ignored("QxCmcApi_CloseSession", Always("QxCmcApi_CloseSession")),
      Fails("QxCmcApi_GetAttributeString", Always("QxCmcApi_GetAttributeString", R"("address": "10.1.2.3")"),
            {P::kStellarisNetwork}, STR(QXHALVEK_ATTR_MODEL)),
      Fails("QxCmcApi_GetAttributeString", Always("QxCmcApi_GetAttributeString", R"("address": "QXSMBUS::CHASSIS3")"),
            {P::kStellaris}, STR(QXHALVEK_ATTR_SENSOR_NAME)),
      Fails("QxCmcApi_GetAttributeD64", Always("QxCmcApi_GetAttributeD64"), {P::kStellaris, P::kStellarisNetwork},
            D64(QXHALVEK_ATTR_SENSOR_TEMPERATURE)),
      Fails("QxCmcApi_GetAttributeU32", Always("QxCmcApi_GetAttributeU32"), {P::kStellaris, P::kStellarisNetwork},
            U32(QXHALVEK_ATTR_SENSOR_COUNT)),
      // A fan without a status value of its own answers from its status entry.
      Ignored("QxCmcApi_GetAttributeU32",
              Rule("QxCmcApi_GetAttributeU32", R"({"result": -313116, "attribute": "0x20100217"})")),
      Fails("QxCmcApi_SetAttributeU32", Always("QxCmcApi_SetAttributeU32"), {P::kStellaris, P::kStellarisNetwork},
            SetU32(QXHALVEK_ATTR_FAN_SETTING)),

      // Monitor module finder library.
      Fails("nQXPXIFINDER100_openList", Always("nQXPXIFINDER100_openList"), {P::kMonitorModule}, OpenStep()),
      Ignored("nQXPXIFINDER100_closeList", Always("nQXPXIFINDER100_closeList")),
      // An item that cannot be listed or identified is skipped: the module is not found.
      Fails("nQXPXIFINDER100_getNthItem", Always("nQXPXIFINDER100_getNthItem"), {P::kMonitorModule}, OpenStep(),
            QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED),
      Fails("nQXPXIFINDER100_getU32Attribute", Always("nQXPXIFINDER100_getU32Attribute", R"("attribute": 0)"),
            {P::kMonitorModule}, OpenStep(), QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED),
      Fails("nQXPXIFINDER100_getU32Attribute", Always("nQXPXIFINDER100_getU32Attribute", R"("attribute": "0x20000")"),
            {P::kMonitorModule}, OpenStep()),
      Fails("nQXPXIFINDER100_getU32Attribute",
            Always("nQXPXIFINDER100_getU32Attribute", R"("attribute": "0xF0010064")"), {P::kMonitorModule},
            U32(QXHALVEK_ATTR_RAIL_COUNT)),
      Fails("nQXPXIFINDER100_getStringAttribute", Always("nQXPXIFINDER100_getStringAttribute"), {P::kMonitorModule},
            STR(QXHALVEK_ATTR_CMC_ID_STRING_1)),
      Fails("nQXTORVELFINDER100_openDevice", Always("nQXTORVELFINDER100_openDevice"), {P::kMonitorModule},
            OpenStep()),
      Ignored("nQXTORVELFINDER100_closeDevice", Always("nQXTORVELFINDER100_closeDevice")),
      Fails("nQXTORVELFINDER100_getDoubleAttribute", Always("nQXTORVELFINDER100_getDoubleAttribute"),
            {P::kMonitorModule}, D64(QXHALVEK_ATTR_RAIL_VOLTAGE)),
  };
  return rows;
}

void CheckRow(const tRow& row) {
  for (tPart part : AllParts()) {
    const bool fails = std::find(row.failing.begin(), row.failing.end(), part) != row.failing.end();
    const tOutcome outcome = Exercise(part);
    if (fails) {
      EXPECT_EQ(outcome.code, row.code) << PartName(part) << ": " << outcome;
      EXPECT_EQ(outcome.step, row.step) << PartName(part) << ": " << outcome;
    } else {
      EXPECT_EQ(outcome.code, QXHALVEK_SUCCESS) << PartName(part) << ": " << outcome;
    }
  }
}

std::string RowName(const std::string& entryPoint, size_t index) { return entryPoint + "_" + std::to_string(index); }

// All rows of one way of failing run in one process on one system, each on a
// model of its own (the stand-ins start their rule counters again).
class ResultCodes : public ::testing::TestWithParam<size_t> {
 protected:
  static void SetUpTestSuite() { system_ = new tFaultSystem(); }
  static void TearDownTestSuite() {
    delete system_;
    system_ = nullptr;
  }
  static tFaultSystem* system_;
};
tFaultSystem* ResultCodes::system_ = nullptr;

TEST_P(ResultCodes, FailTheirPartsOnlyWithTheDocumentedCode) {
  const tRow& row = CodeRows()[GetParam()];
  SCOPED_TRACE(row.faults);
  system_->UseFaults(row.faults);
  const uint64_t callsBefore = StandInCalls(row.entryPoint);
  CheckRow(row);
  EXPECT_GT(StandInCalls(row.entryPoint), callsBefore) << row.entryPoint << " was never called: the row shows nothing";
  system_->UseFaults("{}");
  for (tPart part : AllParts()) EXPECT_EQ(Exercise(part).code, QXHALVEK_SUCCESS) << PartName(part) << " afterwards";
}

INSTANTIATE_TEST_SUITE_P(Matrix, ResultCodes, ::testing::Range<size_t>(0, CodeRows().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                           return RowName(CodeRows()[param.param].entryPoint, param.param);
                         });

// A variant build lacks an entry point; the test program runs from the
// variant's folder (see CMakeLists.txt), one suite per folder.
struct tVariantRow {
  const char* variant;
  std::vector<tPart> failing;
  int32_t code;  // at the open
};

const std::vector<tVariantRow>& VariantRows() {
  static const std::vector<tVariantRow> rows = {
      {"cfgapi_no_clearstatus", kEveryPart, QXHALVEK_ERROR_INVALID_PARAMETER},
      // The firmware check of the local Stellaris-managed chassis is skipped without the SMBus library.
      {"smbus_no_readblock", {P::kController, P::kCypressSmBus, P::kCypressPlugIn}, QXHALVEK_ERROR_INVALID_PARAMETER},
      {"pxisa_no_getcount", {P::kCypressPlugIn}, QXHALVEK_ERROR_INVALID_PARAMETER},
      {"pxisa_no_smbusoperation", {P::kCypressPlugIn}, QXHALVEK_ERROR_INVALID_PARAMETER},
      {"cmcapi_no_readmemory", {P::kStellaris, P::kStellarisNetwork}, QXHALVEK_ERROR_INVALID_PARAMETER},
      {"cmmu_no_device_functions", {P::kMonitorModule}, QXHALVEK_ERROR_NOT_SUPPORTED},
      {"cmmu_no_getstringattribute", {P::kMonitorModule}, QXHALVEK_ERROR_INVALID_PARAMETER},
      {"no_simulator", kEveryPart, QXHALVEK_ERROR_INVALID_PARAMETER},
  };
  return rows;
}

class MissingEntryPoints : public ::testing::TestWithParam<size_t> {};

TEST_P(MissingEntryPoints, FailTheirPartsAtTheOpenOnly) {
  const tVariantRow& row = VariantRows()[GetParam()];
  tFaultSystem system;
  CheckRow({row.variant, "{}", row.failing, OpenStep(), row.code});
}

INSTANTIATE_TEST_SUITE_P(Matrix, MissingEntryPoints, ::testing::Range<size_t>(0, VariantRows().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) { return VariantRows()[param.param].variant; });

}  // namespace
}  // namespace faultmatrix
