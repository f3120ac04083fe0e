// Chassis descriptions: what makes each kind load or fail, the support flag,
// the management controller type and the letter-case rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pxidrivertools/hardwaredb/cChassisDescIni.h"
#include "pxidrivertools/hardwaredb/cPxieChassisDriverDescIni.h"
#include "tests/hardwaredb_records/RecordTestSupport.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {

using ChassisRecords = qxtest::RecordTest;

std::string DriverFile(const std::string& chassisKeys) {
  return "[Chassis]\nVendor=Quovix\nModel=QX-1085\n" + chassisKeys + "\n[Halvek]\nTempMin=10\n";
}

TEST_F(ChassisRecords, DriverDescriptionNeedsVendorAndModelWithExactNames) {
  const struct {
    const char* text;
    int32_t code;
  } cases[] = {
      {"[Chassis]\nVendor=Quovix\nModel=QX-1085\n", 0},
      {"[Chassis]\nModel=QX-1085\n", QXHALVEK_ERROR_INI_KEY_MISSING},
      {"[Chassis]\nVendor=Quovix\n", QXHALVEK_ERROR_INI_KEY_MISSING},
      {"[chassis]\nVendor=Quovix\nModel=QX-1085\n", QXHALVEK_ERROR_INI_KEY_MISSING},
      {"[Chassis]\nvendor=Quovix\nModel=QX-1085\n", QXHALVEK_ERROR_INI_KEY_MISSING},
      {"", QXHALVEK_ERROR_INI_KEY_MISSING},
  };
  for (const auto& c : cases) {
    for (bool crlf : {true, false}) {
      tStatus status = FreshStatus();
      auto record = Load<cPxieChassisDriverDescIni>(c.text, status, crlf);
      EXPECT_EQ(status.code, c.code) << c.text;
    }
  }
  tStatus status = FreshStatus();
  auto record = Load<cPxieChassisDriverDescIni>(cases[0].text, status);
  std::string vendor;
  std::string model;
  record->GetVendor(vendor, status);
  record->GetModel(model, status);
  EXPECT_EQ(vendor, "Quovix");
  EXPECT_EQ(model, "QX-1085");
  EXPECT_EQ(record->GetLoadFlags(), kIniLoadOption0 | kIniLoadCaseSensitive);
}

TEST_F(ChassisRecords, WidePathLoadParsesTheDescription) {
  const std::string bad = Write("[Chassis]\nVendor=Quovix\n");
  const std::string good = Write(DriverFile(""));
  cPxieChassisDriverDescIni record;
  iPxiDeviceIni& base = record;
  tStatus status = FreshStatus();
  base.Load(qxtest::Wide(bad).c_str(), 0, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INI_KEY_MISSING);
  tStatus second = FreshStatus();
  base.Load(qxtest::Wide(good).c_str(), 0x100, second);
  EXPECT_EQ(second.code, 0);
  EXPECT_EQ(record.GetPath(), good);
  EXPECT_EQ(record.GetLoadFlags(), 0x100u | kIniLoadOption0 | kIniLoadCaseSensitive);
}

TEST_F(ChassisRecords, DriverSupportFlagIsAnUnsignedNonZeroNumber) {
  const struct {
    const char* line;
    bool supported;
  } cases[] = {{"SupportsHalvek=1", true},    {"SupportsHalvek=2", true},   {"SupportsHalvek=0", false},
               {"SupportsHalvek=Yes", false}, {"SupportsHalvek=-1", false}, {"SupportsHalvek=\"\"", false},
               {"SupportsHalvek=", false},    {"", false},                  {"supportsHalvek=1", false}};
  for (const auto& c : cases) {
    tStatus status = FreshStatus();
    auto record = Load<cPxieChassisDriverDescIni>(DriverFile(c.line), status);
    ASSERT_EQ(status.code, 0);
    EXPECT_EQ(record->SupportsHalvek(), c.supported) << c.line;
  }
  EXPECT_FALSE(cPxieChassisDriverDescIni().SupportsHalvek());  // nothing loaded
}

TEST_F(ChassisRecords, ManagementControllerTypeIsExactAndCaseSensitive) {
  const struct {
    const char* line;
    uint32_t type;
  } cases[] = {{"CMCType=Stellaris", kCmcTypeStellaris}, {"CMCType=Cypress", kCmcTypeCypress},
               {"CMCType=stellaris", kCmcTypeNone},      {"CMCType=\"Stellaris \"", kCmcTypeNone},
               {"CMCType=Stellaris2", kCmcTypeNone},     {"CMCType=CYPRESS", kCmcTypeNone},
               {"CMCType=None", kCmcTypeNone}};
  for (const auto& c : cases) {
    tStatus status = FreshStatus();
    auto record = Load<cPxieChassisDriverDescIni>(DriverFile(c.line), status);
    uint32_t type = 77;
    record->GetCMCType(&type, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(type, c.type) << c.line;
  }
  tStatus status = FreshStatus();
  auto record = Load<cPxieChassisDriverDescIni>(DriverFile(""), status);
  uint32_t type = 77;
  record->GetCMCType(&type, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INI_KEY_MISSING);
  EXPECT_EQ(type, 77u);
}

TEST_F(ChassisRecords, PxisaDescriptionMatchesNamesInAnyCase) {
  tStatus status = FreshStatus();
  auto record = Load<cChassisDescIni>("[CHASSIS]\nvendor = Other Maker\nMODEL=PXI-6\n", status, false);
  ASSERT_EQ(status.code, 0);
  std::string vendor;
  std::string model;
  record->GetVendor(vendor, status);
  record->GetModel(model, status);
  EXPECT_EQ(vendor, "Other Maker");
  EXPECT_EQ(model, "PXI-6");
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(record->GetLoadFlags(), kIniLoadOption0);
}

TEST_F(ChassisRecords, PxisaDescriptionReadsVendorAndModelOnEveryCall) {
  tStatus status = FreshStatus();
  auto record = Load<cChassisDescIni>("[Chassis]\nTriggerBusList=0\n", status);
  EXPECT_EQ(status.code, 0);  // loads: only the timing key is looked at
  std::string vendor = "kept";
  record->GetVendor(vendor, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INI_KEY_MISSING);
  EXPECT_EQ(vendor, "kept");
}

TEST_F(ChassisRecords, PxisaSupportFlagIsASignedNonZeroNumber) {
  const struct {
    const char* line;
    bool supported;
  } cases[] = {{"SupportsHalvek=-1", true},
               {"SupportsHalvek=1", true},
               {"SupportsHalvek=0", false},
               {"SupportsHalvek=Yes", false},
               {"", false}};
  for (const auto& c : cases) {
    tStatus status = FreshStatus();
    auto record = Load<cChassisDescIni>(std::string("[Chassis]\nVendor=V\nModel=M\n") + c.line + "\n", status);
    ASSERT_EQ(status.code, 0);
    EXPECT_EQ(record->SupportsHalvek(), c.supported) << c.line;
  }
}

TEST_F(ChassisRecords, StarTimingKeyCountsWhenPresentWhateverItsValue) {
  const struct {
    const char* line;
    bool present;
  } cases[] = {{"StarSystemTimingSetList=1,2", true},
               {"starsystemtimingsetlist=\"\"", true},
               {"StarSystemTimingSetList=", false},  // a line without a value defines no key
               {"", false}};
  for (const auto& c : cases) {
    tStatus status = FreshStatus();
    auto record = Load<cChassisDescIni>(std::string("[Chassis]\nVendor=V\nModel=M\n") + c.line + "\n", status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(record->HasStarSystemTimingSetList(), c.present) << c.line;
  }
}

TEST_F(ChassisRecords, AbsentFileFailsToLoad) {
  for (bool pxisa : {false, true}) {
    std::unique_ptr<iPxiDeviceIni> record;
    if (pxisa) {
      record = std::make_unique<cChassisDescIni>();
    } else {
      record = std::make_unique<cPxieChassisDriverDescIni>();
    }
    tStatus status = FreshStatus();
    record->Load(folder_.File("absent.ini").c_str(), 0, status);
    EXPECT_EQ(status.code, QXHALVEK_ERROR_FILE_UNREADABLE);
  }
}

}  // namespace
}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
