// The configuration library wrapper against the simulated configuration
// library.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "cfgapi/cCfgApiWrapper.h"
#include "qxhalvek.h"
#include "tests/support/TestEnvironment.h"

namespace nQXHALVEK100 {
namespace {

constexpr char kComponents[] = R"("components": [
    {"handle": 21, "kind": 2, "vendor": "Quovix", "model": "PXIe-1092", "resourceName": "PXI1",
     "monitorable": 1, "systemModule": "QXSMBUS::CHASSIS1"},
    {"handle": 22, "kind": 2, "vendor": "Quovix", "model": "PXIe-1088", "resourceName": "PXI2", "monitorable": 0},
    {"handle": 31, "kind": 20, "vendor": "Quovix", "model": "PXIe-8861", "resourceName": "CTRL"}
  ])";

std::string Model(const std::string& faults = "") {
  return std::string("{") + kComponents + (faults.empty() ? "" : ", \"faults\": {" + faults + "}") + "}";
}

nCfgApi::tCfgApiStatus LibraryStatus(cCfgApiWrapper& wrapper) {
  nCfgApi::tCfgApiStatus stored = {};
  wrapper.Entries().GetLastStatus(wrapper.Session(), &stored);
  return stored;
}

TEST(CfgApiWrapper, ListsComponentsOfAKindInTheLibrarysOrder) {
  qxtest::SimulatedSystem system(Model());
  tStatus status = FreshStatus();
  cCfgApiWrapper wrapper(status);
  ASSERT_EQ(status.code, 0);
  EXPECT_NE(wrapper.Session(), 0u);
  std::vector<uint64_t> chassis = {7};
  wrapper.GetComponentList(nCfgApi::kKindChassis, chassis, status);
  EXPECT_EQ(chassis, (std::vector<uint64_t>{7, 21, 22}));
  std::vector<uint64_t> modules;
  wrapper.GetComponentList(nCfgApi::kKindPeripheralModule, modules, status);
  EXPECT_TRUE(modules.empty());
  EXPECT_EQ(status.code, 0);
}

TEST(CfgApiWrapper, ReadsStringAndNumberAttributes) {
  qxtest::SimulatedSystem system(Model());
  tStatus status = FreshStatus();
  cCfgApiWrapper wrapper(status);
  std::string text = "old";
  wrapper.GetStringAttribute(21, nCfgApi::kAttributeModel, text, status);
  EXPECT_EQ(text, "PXIe-1092");
  wrapper.GetStringAttribute(21, nCfgApi::kAttributeSystemModule, text, status);
  EXPECT_EQ(text, "QXSMBUS::CHASSIS1");
  EXPECT_EQ(wrapper.GetU32Attribute(21, nCfgApi::kAttributeMonitorable, status), 1u);
  EXPECT_EQ(wrapper.GetU32Attribute(22, nCfgApi::kAttributeMonitorable, status), 0u);
  EXPECT_EQ(status.code, 0);
}

TEST(CfgApiWrapper, KeepsAskingWhileTheLibrarySaysTheBufferIsShort) {
  qxtest::SimulatedSystem system(Model(R"("QxPxiCfgApi_GetComponentList": [{"result": -313032, "times": 3}],
                                          "QxPxiCfgApi_GetAttribute": [{"result": -313032, "times": 4}])"));
  tStatus status = FreshStatus();
  cCfgApiWrapper wrapper(status);
  std::vector<uint64_t> chassis;
  wrapper.GetComponentList(nCfgApi::kKindChassis, chassis, status);
  EXPECT_EQ(chassis.size(), 2u);
  std::string name;
  wrapper.GetStringAttribute(21, nCfgApi::kAttributeResourceName, name, status);
  EXPECT_EQ(name, "PXI1");
  EXPECT_EQ(status.code, 0);
}

// A library that never stops answering "buffer too small", or asks for an
// absurd buffer, ends the read with its own code instead of holding the caller
// (and the session manager's lock) for ever.
TEST(CfgApiWrapper, ALibraryThatKeepsSayingTheBufferIsShortIsGivenUp) {
  qxtest::SimulatedSystem system(Model(R"("QxPxiCfgApi_GetComponentList": [{"result": -313032}],
                                          "QxPxiCfgApi_GetAttribute": [{"result": -313032}])"));
  tStatus status = FreshStatus();
  cCfgApiWrapper wrapper(status);
  std::vector<uint64_t> chassis = {7};
  wrapper.GetComponentList(nCfgApi::kKindChassis, chassis, status);
  EXPECT_EQ(status.code, nCfgApi::kBufferTooSmall);
  EXPECT_EQ(chassis, std::vector<uint64_t>{7});
  EXPECT_EQ(LibraryStatus(wrapper).code, 0);

  tStatus text = FreshStatus();
  std::string name = "unchanged";
  wrapper.GetStringAttribute(21, nCfgApi::kAttributeResourceName, name, text);
  EXPECT_EQ(text.code, nCfgApi::kBufferTooSmall);
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(LibraryStatus(wrapper).code, 0);
}

// Only memory bounds what the library may hand over: a text or a list longer
// than any real configuration's is read whole.
TEST(CfgApiWrapper, ATextOrAListOfAnyLengthIsReadWhole) {
  const std::string longVendor(70000, 'v');
  std::string components = R"({"components": [{"handle": 21, "kind": 2, "vendor": ")" + longVendor +
                           R"(", "model": "PXIe-1092", "resourceName": "PXI1"})";
  for (uint64_t handle = 1000; handle < 1000 + 70000; ++handle) {
    components += R"(, {"handle": )" + std::to_string(handle) + R"(, "kind": 512})";
  }
  qxtest::SimulatedSystem system(components + "]}");
  tStatus status = FreshStatus();
  cCfgApiWrapper wrapper(status);
  std::string vendor;
  wrapper.GetStringAttribute(21, nCfgApi::kAttributeVendor, vendor, status);
  EXPECT_EQ(vendor, longVendor);
  std::vector<uint64_t> modules;
  wrapper.GetComponentList(nCfgApi::kKindPeripheralModule, modules, status);
  ASSERT_EQ(modules.size(), 70000u);
  EXPECT_EQ(modules.front(), 1000u);
  EXPECT_EQ(modules.back(), 1000u + 69999u);
  EXPECT_EQ(status.code, 0);
}

TEST(CfgApiWrapper, AnOpenAgainstALibraryThatKeepsSayingTheBufferIsShortFails) {
  qxtest::SimulatedSystem system(Model(R"("QxPxiCfgApi_GetComponentList": [{"result": -313032}])"));
  uint32_t handle = 9;
  EXPECT_EQ(QxHalvek_OpenSession("PXI1", &handle), nCfgApi::kBufferTooSmall);
  EXPECT_EQ(handle, 0u);
}

TEST(CfgApiWrapper, AFailureCarriesTheLibrarysOwnStatusCutToTheRecordsFields) {
  qxtest::SimulatedSystem system(Model(R"("QxPxiCfgApi_GetAttribute": [{"result": -1, "attribute": 257,
      "status": {"code": -1074, "component": "cfgComponentTooLong",
                 "file": "src/a_file_name_longer_than_the_field.c", "line": 7}}])"));
  tStatus status = FreshStatus();
  cCfgApiWrapper wrapper(status);
  std::string model = "unchanged";
  wrapper.GetStringAttribute(21, nCfgApi::kAttributeModel, model, status);
  EXPECT_EQ(status.code, -1074);
  EXPECT_STREQ(status.component, "cfgCompon");
  EXPECT_EQ(std::string(status.file), std::string("src/a_file_name_longer_than_the_field.c").substr(0, 32));
  EXPECT_EQ(status.line, 7u);
  EXPECT_EQ(model, "unchanged");
  EXPECT_EQ(LibraryStatus(wrapper).code, 0) << "the library's status is cleared after it was taken";
}

TEST(CfgApiWrapper, AFailureWithoutAStoredStatusLeavesTheCallersStatus) {
  qxtest::SimulatedSystem system(Model(R"("QxPxiCfgApi_GetComponentList": [{"result": -9, "status": {"code": 0}}])"));
  tStatus status = FreshStatus();
  cCfgApiWrapper wrapper(status);
  std::vector<uint64_t> chassis;
  wrapper.GetComponentList(nCfgApi::kKindChassis, chassis, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(chassis.empty());
}

// When the library cannot even tell its stored status, the failed call's own
// result is the code: the failure is never lost.
TEST(CfgApiWrapper, AFailureWhoseStoredStatusCannotBeReadRecordsTheResult) {
  qxtest::SimulatedSystem system(Model(R"("QxPxiCfgApi_GetComponentList": [{"result": -9}],
      "QxPxiCfgApi_GetLastStatus": [{"result": -319099}])"));
  tStatus status = FreshStatus();
  cCfgApiWrapper wrapper(status);
  std::vector<uint64_t> chassis;
  wrapper.GetComponentList(nCfgApi::kKindChassis, chassis, status);
  EXPECT_EQ(status.code, -9);
  EXPECT_STREQ(status.component, "qxHalvek");
  EXPECT_TRUE(chassis.empty());
}

TEST(CfgApiWrapper, ALibraryErrorReplacesAWarningAndAnEarlierErrorStays) {
  qxtest::SimulatedSystem system(Model(R"("QxPxiCfgApi_GetDeviceBusDevFunc": [{"result": -77}])"));
  tStatus status = FreshStatus();
  cCfgApiWrapper wrapper(status);
  uint8_t bus = 0, device = 0, function = 0;
  SetStatusCode(status, 24900, "qxHalvek", "x", 1);
  wrapper.CheckResult(wrapper.Entries().GetDeviceBusDevFunc(wrapper.Session(), 21, &bus, &device, &function), status);
  EXPECT_EQ(status.code, -77);

  tStatus earlier = FreshStatus();
  SetStatusCode(earlier, -5, "qxHalvek", "earlier", 2);
  wrapper.CheckResult(wrapper.Entries().GetDeviceBusDevFunc(wrapper.Session(), 21, &bus, &device, &function), earlier);
  EXPECT_EQ(earlier.code, -5);
  EXPECT_STREQ(earlier.file, "earlier");
  EXPECT_EQ(LibraryStatus(wrapper).code, 0) << "cleared even when the caller's error was kept";
}

// The library keeps one stored status for all its callers. Readings of
// several parts at once must still each get the status of their own failure,
// and never have it taken or cleared by a call on another thread.
TEST(CfgApiWrapper, CallsOnSeveralThreadsEachGetTheirOwnStatus) {
  qxtest::SimulatedSystem system(Model(R"("QxPxiCfgApi_GetAttribute": [{"result": -1074, "component": 21},
      {"result": -4711, "component": 22}])"));
  tStatus status = FreshStatus();
  cCfgApiWrapper wrapper(status);
  ASSERT_EQ(status.code, 0);
  const struct {
    uint64_t component;
    int32_t code;
  } readers[] = {{21, -1074}, {22, -4711}, {31, 0}};
  constexpr int kRounds = 2000;
  int wrong[3] = {};
  std::vector<std::thread> threads;
  for (int reader = 0; reader < 3; ++reader) {
    threads.emplace_back([&, reader] {
      for (int round = 0; round < kRounds; ++round) {
        tStatus own = FreshStatus();
        std::string model;
        wrapper.GetStringAttribute(readers[reader].component, nCfgApi::kAttributeModel, model, own);
        if (own.code != readers[reader].code || (own.code == 0 && model != "PXIe-8861")) ++wrong[reader];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong[0], 0) << "failures of component 21 that did not carry -1074";
  EXPECT_EQ(wrong[1], 0) << "failures of component 22 that did not carry -4711";
  EXPECT_EQ(wrong[2], 0) << "readings of component 31 that did not succeed";
}

TEST(CfgApiWrapper, AFailingInitialisationFailsTheConstruction) {
  qxtest::SimulatedSystem system(Model(R"("QxPxiCfgApi_Initialize": [{"result": -4040,
      "status": {"code": -4040, "component": "cfg", "file": "init.c", "line": 3}}])"));
  tStatus status = FreshStatus();
  cCfgApiWrapper wrapper(status);
  EXPECT_EQ(status.code, -4040);
  EXPECT_STREQ(status.file, "init.c");
}

TEST(CfgApiWrapper, AnOpenFailsWithTheLibrarysCodeWhenItCannotInitialise) {
  qxtest::SimulatedSystem system(Model(R"("QxPxiCfgApi_Initialize": [{"result": -4041}])"));
  uint32_t handle = 9;
  EXPECT_EQ(QxHalvek_OpenSession("PXI1", &handle), -4041);
  EXPECT_EQ(handle, 0u);
}

}  // namespace
}  // namespace nQXHALVEK100
