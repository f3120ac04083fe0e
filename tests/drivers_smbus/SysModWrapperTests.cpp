// The system module wrapper: descriptor forms, the built-in SMBus path and the
// PXISA plug-in path found through the registry, and the version query.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pxiewrapper/cPxieSysModWrapper.h"
#include "sim/common/SimCodes.h"
#include "tests/drivers_smbus/SmBusModels.h"
#include "tests/drivers_smbus/StandInProbe.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestRegistry.h"

namespace nQXHALVEK100 {
namespace {
using ::testing::ElementsAre;

constexpr char kWrapperFile[] = "pxiewrapper\\cPxieSysModWrapper";
constexpr char kRegistryFile[] = "pxidrivertools\\registry\\user\\cRegistryHelper";

std::string Text(const char* field) { return field != nullptr ? field : "(none)"; }

class SysModWrapperTest : public ::testing::Test {
 protected:
  explicit SysModWrapperTest(const std::string& faults = "") : system_(qxtest::SmBusModel(faults)) {
    qxtest::UseRegistry(qxtest::FixturePath("registry/system-module-plugins.reg"));
  }

  qxtest::SimulatedSystem system_;
  qxtest::StandInProbe smBus_{qxtest::kSmBusLibrary};
  qxtest::StandInProbe plugIn_{qxtest::kPlugInLibrary};
  tStatus status_ = FreshStatus();
};

// How a descriptor is cut into vendor, model, module field and bus name.
struct tDescriptorForm {
  const char* name;
  const char* descriptor;
  const char* vendor;
  const char* model;
  const char* moduleField;
  const char* busName;
  bool builtIn;
};

void PrintTo(const tDescriptorForm& form, std::ostream* out) { *out << form.descriptor; }

class DescriptorFormTest : public SysModWrapperTest, public ::testing::WithParamInterface<tDescriptorForm> {};

TEST_P(DescriptorFormTest, SplitsTheDescriptorAndChoosesThePath) {
  const tDescriptorForm& form = GetParam();
  cPxieSysModWrapper wrapper(form.descriptor, status_);
  EXPECT_EQ(status_.code, 0);
  EXPECT_EQ(Text(wrapper.Vendor()), Text(form.vendor));
  EXPECT_EQ(Text(wrapper.Model()), Text(form.model));
  EXPECT_EQ(Text(wrapper.ModuleField()), Text(form.moduleField));
  EXPECT_EQ(Text(wrapper.BusName()), Text(form.busName));
  EXPECT_EQ(wrapper.UsesBuiltInPath(), form.builtIn);
  EXPECT_EQ(smBus_.Calls("QXSMBusOpen"), form.builtIn ? 1u : 0u);
  EXPECT_EQ(plugIn_.Calls("PXISA_SystemModule_GetCount"), form.builtIn ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    EveryForm, DescriptorFormTest,
    ::testing::Values(
        tDescriptorForm{"PlainBusName", "QXSMBUS::CHASSIS1", nullptr, nullptr, nullptr, "QXSMBUS::CHASSIS1", true},
        tDescriptorForm{"MakersOwnChassis", "Quovix##PXIe-1092##SM0##QXSMBUS::CHASSIS1", "Quovix", "PXIe-1092", "SM0",
                        "QXSMBUS::CHASSIS1", true},
        tDescriptorForm{"BusNameHoldingSeparators", "Quovix##PXIe-1092##SM0##QXSMBUS::A##B", "Quovix", "PXIe-1092",
                        "SM0", "QXSMBUS::A##B", true},
        tDescriptorForm{"PlugIn", "Acme##AX-1000##SM0##QXSMBUS::CHASSIS1", "Acme", "AX-1000", "SM0",
                        "QXSMBUS::CHASSIS1", false},
        tDescriptorForm{"SingleTrailingHashGivesAnEmptyBusName", "Acme##AX-EMPTY##SM0#", "Acme", "AX-EMPTY", "SM0", "",
                        false},
        tDescriptorForm{"EmptyFields", "Acme##AX-1000####", "Acme", "AX-1000", "", "", false}),
    [](const ::testing::TestParamInfo<tDescriptorForm>& param) { return std::string(param.param.name); });

TEST_F(SysModWrapperTest, RejectsDescriptorsWithFewerThanThreeSeparatorsAndEmptyOnes) {
  for (const char* descriptor :
       {"", "Acme##AX-1000", "Acme##AX-1000##SM0", "Acme#AX-1000", "#", static_cast<const char*>(nullptr)}) {
    tStatus status = FreshStatus();
    cPxieSysModWrapper wrapper(descriptor, status);
    EXPECT_EQ(status.code, QXHALVEK_ERROR_INVALID_PARAMETER) << (descriptor != nullptr ? descriptor : "null");
    EXPECT_STREQ(status.file, kWrapperFile);
    EXPECT_FALSE(wrapper.UsesBuiltInPath());
    uint8_t value = 0x77;
    tStatus read = FreshStatus();
    wrapper.ReadByte(0x58, 0x40, &value, read);  // a wrapper that failed never reaches a bus
    EXPECT_EQ(read.code, QXHALVEK_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(value, 0x77);
  }
  EXPECT_EQ(smBus_.Calls("QXSMBusOpen"), 0u);
  EXPECT_EQ(plugIn_.Calls("PXISA_SystemModule_GetCount"), 0u);
}

TEST_F(SysModWrapperTest, CutsEveryFieldAt255Characters) {
  const std::string longText(300, 'x');
  cPxieSysModWrapper plain(longText.c_str(), status_);
  EXPECT_EQ(status_.code, qxsim::kNotFound);  // the library knows no such bus
  EXPECT_EQ(Text(plain.BusName()), std::string(255, 'x'));

  tStatus status = FreshStatus();
  const std::string fields = longText + "##" + longText + "##" + longText + "##" + longText;
  cPxieSysModWrapper split(fields.c_str(), status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_NOT_FOUND);  // no plug-in is registered for that vendor
  for (const char* field : {split.Vendor(), split.Model(), split.ModuleField(), split.BusName()}) {
    EXPECT_EQ(Text(field), std::string(255, 'x'));
  }
}

// The maker's own descriptor goes to the SMBus library even though the
// registry names a (missing) plug-in for it; any other vendor reads the
// registry.
TEST_F(SysModWrapperTest, TheMakersVendorNeverTouchesTheRegistryAndAnyOtherVendorDoes) {
  cPxieSysModWrapper own("Quovix##PXIe-1092##SM0##QXSMBUS::CHASSIS1", status_);
  EXPECT_EQ(status_.code, 0);
  EXPECT_TRUE(own.UsesBuiltInPath());

  tStatus status = FreshStatus();
  cPxieSysModWrapper other("Acme##PXIe-1092##SM0##QXSMBUS::CHASSIS1", status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_NOT_FOUND);
  EXPECT_STREQ(status.file, kRegistryFile);

  tStatus gone = FreshStatus();
  cPxieSysModWrapper notInstalled("Acme##AX-GONE##SM0##QXSMBUS::CHASSIS1", gone);
  EXPECT_EQ(gone.code, QXHALVEK_ERROR_INVALID_PARAMETER);
  EXPECT_STREQ(gone.file, "qxkavo/quarks/library");
}

TEST_F(SysModWrapperTest, ALibraryValueThatIsNoTextFailsTheConstruction) {
  for (const char* descriptor : {"Acme##AX-BINARY##SM0##QXSMBUS::CHASSIS1", "Acme##AX-NUMBER##SM0##QXSMBUS::CHASSIS1"}) {
    tStatus status = FreshStatus();
    cPxieSysModWrapper wrapper(descriptor, status);
    EXPECT_EQ(status.code, QXHALVEK_ERROR_GENERAL_FAILURE) << descriptor;
    EXPECT_STREQ(status.file, kRegistryFile) << descriptor;
  }
  EXPECT_THAT(plugIn_.Log(), ::testing::IsEmpty());
}

TEST_F(SysModWrapperTest, APlugInThatReportsNoSystemModuleFailsTheConstruction) {
  cPxieSysModWrapper wrapper("Acme##AX-0##SM0##QXSMBUS::CHASSIS1", status_);
  EXPECT_EQ(status_.code, QXHALVEK_ERROR_NOT_FOUND);
  EXPECT_STREQ(status_.file, kWrapperFile);
  tStatus read = FreshStatus();
  uint8_t value = 0x77;
  wrapper.ReadByte(0x58, 0x40, &value, read);  // the failed path is never used
  EXPECT_EQ(read.code, QXHALVEK_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(value, 0x77);
  EXPECT_THAT(plugIn_.Log(), ElementsAre("Acme/AX-0 GetCount -> 0"));
}

class FailingCountTest : public SysModWrapperTest {
 protected:
  FailingCountTest() : SysModWrapperTest(R"("PXISA_SystemModule_GetCount": [{"result": -4711}])") {}
};

TEST_F(FailingCountTest, APlugInsFailingCountIsRecorded) {
  cPxieSysModWrapper wrapper("Acme##AX-1000##SM0##QXSMBUS::CHASSIS1", status_);
  EXPECT_EQ(status_.code, -4711);
  EXPECT_STREQ(status_.file, kWrapperFile);
}

// Both paths reach the same simulated management devices; the plug-in gets
// the module field and bus name with each operation.
class ReadPathTest : public SysModWrapperTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReadPathTest, ReadsBytesWordsAndBlocksOfTheManagementDevices) {
  cPxieSysModWrapper wrapper(GetParam(), status_);
  ASSERT_EQ(status_.code, 0);
  uint8_t railMask = 0;
  wrapper.ReadByte(0x58, 0x40, &railMask, status_);
  uint16_t rail = 0;
  wrapper.ReadWord(0x58, 0x23, &rail, status_);
  uint16_t secondary = 0;
  wrapper.ReadWord(0x5C, 0x20, &secondary, status_);
  uint8_t block[255];
  uint32_t count = sizeof block;
  wrapper.ReadBlock(0x58, 0x01, &count, block, status_);
  EXPECT_EQ(status_.code, 0);
  EXPECT_EQ(railMask, 0x0F);
  EXPECT_EQ(rail, 205);
  EXPECT_EQ(secondary, 0x8020);  // 31.5 degrees: 32 and minus half a degree
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), count), "Quovix");
}

INSTANTIATE_TEST_SUITE_P(BothPaths, ReadPathTest,
                         ::testing::Values("QXSMBUS::CHASSIS1", "Acme##AX-1000##SM0##QXSMBUS::CHASSIS1"));

TEST_F(SysModWrapperTest, PlugInReadsGoThroughThePlugInWithTheCallersByteCount) {
  cPxieSysModWrapper wrapper("Acme##AX-1000##SM0##QXSMBUS::CHASSIS1", status_);
  plugIn_.ClearLog();
  uint8_t byte = 0;
  wrapper.ReadByte(0x58, 0x43, &byte, status_);
  uint16_t word = 0;
  wrapper.ReadWord(0x58, 0x26, &word, status_);
  uint8_t block[4];
  uint32_t count = sizeof block;
  wrapper.ReadBlock(0x58, 0x02, &count, block, status_);
  EXPECT_EQ(status_.code, 0);
  EXPECT_EQ(byte, 0x0A);
  EXPECT_EQ(word, 2700);
  EXPECT_EQ(count, 4u);  // a block longer than the buffer arrives cut
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), count), "PXIe");
  EXPECT_THAT(plugIn_.Log(), ElementsAre("QXSMBUS::CHASSIS1 ReadByte 0x58 0x43 -> 0",
                                         "QXSMBUS::CHASSIS1 ReadWord 0x58 0x26 -> 0",
                                         "QXSMBUS::CHASSIS1 ReadBlock 0x58 0x02 -> 0"));
  EXPECT_EQ(smBus_.Calls("QXSMBusReadByte"), 0u);
}

class FailingOperationTest : public SysModWrapperTest {
 protected:
  FailingOperationTest()
      : SysModWrapperTest(R"("PXISA_SystemModule_SMBusOperation": [{"result": -4711, "module": "SM0"}])") {}
};

TEST_F(FailingOperationTest, AFailedPlugInReadRecordsItsCodeAndLeavesTheDataUntouched) {
  cPxieSysModWrapper wrapper("Acme##AX-1000##SM0##QXSMBUS::CHASSIS1", status_);
  ASSERT_EQ(status_.code, 0);
  uint8_t byte = 0x77;
  wrapper.ReadByte(0x58, 0x40, &byte, status_);
  EXPECT_EQ(status_.code, -4711);
  EXPECT_STREQ(status_.file, kWrapperFile);
  EXPECT_EQ(byte, 0x77);
  tStatus second = FreshStatus();
  uint16_t word = 0x7777;
  wrapper.ReadWord(0x58, 0x20, &word, second);
  EXPECT_EQ(second.code, -4711);
  EXPECT_EQ(word, 0x7777);
}

TEST_F(SysModWrapperTest, AttributesAndTheVersionAreOnlyOfferedOnTheBuiltInPath) {
  cPxieSysModWrapper wrapper("Acme##AX-1000##SM0##QXSMBUS::CHASSIS1", status_);
  ASSERT_EQ(status_.code, 0);
  uint32_t value = 5;
  wrapper.GetAttribute(nSmBus::kAttributeModuleVersion, &value, status_);
  EXPECT_EQ(status_.code, QXHALVEK_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(value, 5u);
  tStatus set = FreshStatus();
  wrapper.SetAttribute(nSmBus::kAttributeEnable, &value, set);
  EXPECT_EQ(set.code, QXHALVEK_ERROR_NOT_SUPPORTED);
  tStatus version = FreshStatus();
  EXPECT_EQ(wrapper.GetVersion(version), 0u);
  EXPECT_EQ(version.code, QXHALVEK_ERROR_NOT_SUPPORTED);
  EXPECT_STREQ(version.file, kWrapperFile);
}

TEST_F(SysModWrapperTest, GetVersionChecksTheSystemModulesIdentityAndEnablesTheBusFirst) {
  cPxieSysModWrapper wrapper("QXSMBUS::CHASSIS1", status_);
  smBus_.ClearLog();
  EXPECT_EQ(wrapper.GetVersion(status_), 0x12060100u);
  EXPECT_EQ(status_.code, 0);
  EXPECT_THAT(smBus_.Log(), ElementsAre("QXSMBUS::CHASSIS1 GetAttribute 101 -> 0",
                                        "QXSMBUS::CHASSIS1 GetAttribute 102 -> 0",
                                        "QXSMBUS::CHASSIS1 SetAttribute 1001=1 -> 0",
                                        "QXSMBUS::CHASSIS1 GetAttribute 131076 -> 0"));
}

TEST_F(SysModWrapperTest, GetVersionOnAnotherMakersSystemModuleGivesZeroAndNotSupported) {
  cPxieSysModWrapper wrapper("QXSMBUS::OTHERMAKER", status_);
  ASSERT_EQ(status_.code, 0);
  EXPECT_EQ(wrapper.GetVersion(status_), 0u);
  EXPECT_EQ(status_.code, QXHALVEK_ERROR_NOT_SUPPORTED);
  EXPECT_STREQ(status_.file, kWrapperFile);

  tStatus missing = FreshStatus();
  cPxieSysModWrapper withoutIdentity("QXSMBUS::SYSTEM", missing);
  EXPECT_EQ(withoutIdentity.GetVersion(missing), 0u);
  EXPECT_EQ(missing.code, qxsim::kNotFound);  // the library's own code
}

TEST_F(SysModWrapperTest, DestructionClosesTheBuiltInBusOnlyWhenItWasOpened) {
  {
    cPxieSysModWrapper builtIn("QXSMBUS::CHASSIS1", status_);
    tStatus status = FreshStatus();
    cPxieSysModWrapper rejected("QXSMBUS::NOSUCHBUS", status);
    cPxieSysModWrapper plugIn("Acme##AX-1000##SM0##QXSMBUS::CHASSIS1", status_);
    EXPECT_EQ(status_.code, 0);
  }
  EXPECT_EQ(smBus_.Calls("QXSMBusClose"), 1u);
  EXPECT_EQ(smBus_.Log().back(), "QXSMBUS::CHASSIS1 Close -> 0");
}

}  // namespace
}  // namespace nQXHALVEK100
