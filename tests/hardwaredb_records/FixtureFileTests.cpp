// The description files under tests/fixtures/descriptions/records, written
// with Windows-style and Unix-style line ends: each loads as its own record
// class and is refused by the other class that reads the same folder.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

#include "pxidrivertools/hardwaredb/cChassisDescIni.h"
#include "pxidrivertools/hardwaredb/cPxi1EmbeddedControllerIni.h"
#include "pxidrivertools/hardwaredb/cPxi1RemoteControllerIni.h"
#include "pxidrivertools/hardwaredb/cPxiUpstreamVexoIni.h"
#include "pxidrivertools/hardwaredb/cPxieChassisDriverDescIni.h"
#include "pxidrivertools/hardwaredb/cPxieEmbeddedControllerIni.h"
#include "pxidrivertools/hardwaredb/cPxieRemoteControllerIni.h"
#include "tests/support/TestEnvironment.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {

using tFactory = std::function<iPxiDeviceIni*(tStatus&)>;

template <typename tRecord>
tFactory Make() {
  return [](tStatus& status) -> iPxiDeviceIni* { return NewObjectWithStatusNoArgs<tRecord>(status); };
}

struct tFixtureCase {
  const char* file;
  tFactory own;
  const char* vendor;
  const char* model;
  bool supported;
  tFactory neighbour;  // the other class of the same folder
  int32_t neighbourCode;
};

void PrintTo(const tFixtureCase& c, std::ostream* out) {
  const std::string name = c.file;
  *out << name.substr(0, name.find('.'));
}

class DescriptionFixtures : public testing::TestWithParam<tFixtureCase> {
 protected:
  static std::string Path(const tFixtureCase& c) { return qxtest::FixturePath(std::string("descriptions/records/") + c.file); }
};

// Records are handed out as cIniFile and destroyed through that pointer.
TEST_P(DescriptionFixtures, LoadsAsItsOwnClassOnly) {
  const tFixtureCase& c = GetParam();
  tStatus status = FreshStatus();
  cIniFile* file = c.own(status);
  ASSERT_NE(file, nullptr);
  auto* record = dynamic_cast<iPxiDeviceIni*>(file);
  ASSERT_NE(record, nullptr);
  record->Load(Path(c).c_str(), 0, status);
  EXPECT_EQ(status.code, 0);
  std::string vendor;
  std::string model;
  record->GetVendor(vendor, status);
  record->GetModel(model, status);
  EXPECT_EQ(vendor, c.vendor);
  EXPECT_EQ(model, c.model);
  EXPECT_EQ(record->SupportsHalvek(), c.supported);
  DeleteObject(file);

  if (!c.neighbour) return;  // no other class reads this folder
  tStatus refused = FreshStatus();
  std::unique_ptr<iPxiDeviceIni> other(c.neighbour(refused));
  ASSERT_NE(other, nullptr);
  other->Load(Path(c).c_str(), 0, refused);
  EXPECT_EQ(refused.code, c.neighbourCode);
}

// The same file's text handed over in memory gives the same record and the
// same refusal by the neighbouring class.
TEST_P(DescriptionFixtures, TextInMemoryLoadsAsTheFileDoes) {
  const tFixtureCase& c = GetParam();
  std::ifstream in(Path(c), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  tStatus status = FreshStatus();
  std::unique_ptr<iPxiDeviceIni> record(c.own(status));
  ASSERT_NE(record, nullptr);
  record->LoadDescriptionText(text.data(), text.size(), status);
  EXPECT_EQ(status.code, 0);
  std::string vendor;
  std::string model;
  record->GetVendor(vendor, status);
  record->GetModel(model, status);
  EXPECT_EQ(vendor, c.vendor);
  EXPECT_EQ(model, c.model);
  EXPECT_EQ(record->SupportsHalvek(), c.supported);
  if (!c.neighbour) return;
  tStatus refused = FreshStatus();
  std::unique_ptr<iPxiDeviceIni> other(c.neighbour(refused));
  ASSERT_NE(other, nullptr);
  other->LoadDescriptionText(text.data(), text.size(), refused);
  EXPECT_EQ(refused.code, c.neighbourCode);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DescriptionFixtures,
    testing::Values(
        tFixtureCase{"PxieChassisDriver_Crlf.ini", Make<cPxieChassisDriverDescIni>(), "Quovix", "QX-1085 Chassis", true,
                     nullptr, 0},
        tFixtureCase{"PxisaChassis_Lf.ini", Make<cChassisDescIni>(), "Other Maker", "PXI-6 Chassis", true, nullptr, 0},
        tFixtureCase{"Pxi1Controller_Crlf.ini", Make<cPxi1EmbeddedControllerIni>(), "Quovix", "QX-8110", true,
                     Make<cPxi1RemoteControllerIni>(), QXHALVEK_ERROR_BAD_VALUE},
        tFixtureCase{"PxieController_Lf.ini", Make<cPxieEmbeddedControllerIni>(), "Quovix", "QX-8135", true,
                     Make<cPxieRemoteControllerIni>(), QXHALVEK_ERROR_BAD_PATH_OR_TEXT},
        tFixtureCase{"Pxi1RemoteController_Crlf.ini", Make<cPxi1RemoteControllerIni>(), "Quovix", "QX-8336", false,
                     Make<cPxi1EmbeddedControllerIni>(), QXHALVEK_ERROR_BAD_VALUE},
        tFixtureCase{"PxieRemoteController_Lf.ini", Make<cPxieRemoteControllerIni>(), "Quovix", "QX-8360", false,
                     Make<cPxieEmbeddedControllerIni>(), QXHALVEK_ERROR_BAD_VALUE},
        tFixtureCase{"UpstreamCard_Crlf.ini", Make<cPxiUpstreamVexoIni>(), "Quovix", "QX-8361", false, nullptr, 0}));

TEST(DescriptionFixtureContent, ChassisDriverValuesForTheChassisDevices) {
  cPxieChassisDriverDescIni record;
  tStatus status = FreshStatus();
  record.Load(qxtest::FixturePath("descriptions/records/PxieChassisDriver_Crlf.ini").c_str(), 0, status);
  uint32_t type = 0;
  record.GetCMCType(&type, status);
  EXPECT_EQ(type, kCmcTypeCypress);
  uint32_t options = 0;
  int32_t tempMax = 0;
  record.GetHex("Halvek", "MonitoringOptions", &options, status);
  record.GetInt("Halvek", "TempMax", &tempMax, status);
  EXPECT_EQ(options, 0x40u);
  EXPECT_EQ(tempMax, 16512);
  std::string description;
  record.GetString("Chassis", "Description", description, status);
  EXPECT_EQ(description, "Eighteen-slot chassis with Cypress management");
  EXPECT_EQ(status.code, 0);
}

TEST(DescriptionFixtureContent, ControllerAndRemoteControllerTrees) {
  cPxi1EmbeddedControllerIni controller;
  tStatus status = FreshStatus();
  controller.Load(qxtest::FixturePath("descriptions/records/Pxi1Controller_Crlf.ini").c_str(), 0, status);
  EXPECT_EQ(controller.GetSlotPath().GetRootNumber(), 0x1Au);
  EXPECT_EQ(controller.GetIdsel(2), 44);
  std::string cpu;
  controller.GetCpuName(cpu, status);
  EXPECT_EQ(cpu, "Quad Core 2.2 GHz");

  cPxi1RemoteControllerIni remote;
  remote.Load(qxtest::FixturePath("descriptions/records/Pxi1RemoteController_Crlf.ini").c_str(), 0, status);
  std::list<cVexoComponentNode*> nodes;
  remote.GetFunctionList(nodes, status);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes.front()->GetModelCode(), 0x8111);
  ASSERT_EQ(nodes.front()->GetChildren().size(), 2u);
  const cVexoComponentNode* device = nodes.front()->GetChildren().front();
  EXPECT_TRUE(device->HasSubsystemCodes());
  EXPECT_EQ(device->GetSubsystemModelCode(), 0x7021);
  EXPECT_EQ(device->GetDeviceNumber(), 2);
  EXPECT_TRUE(remote.RequiresUserId());
  EXPECT_EQ(status.code, 0);
}

}  // namespace
}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
