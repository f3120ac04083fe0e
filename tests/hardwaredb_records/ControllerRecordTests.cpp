// Embedded controller descriptions: required and optional keys, the IDSEL
// table and the readers the controller device uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <string>

#include "pxidrivertools/hardwaredb/cPxi1EmbeddedControllerIni.h"
#include "pxidrivertools/hardwaredb/cPxieEmbeddedControllerIni.h"
#include "tests/hardwaredb_records/RecordTestSupport.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {

using ControllerRecords = qxtest::RecordTest;
using tStrings = std::list<std::string>;

constexpr char kMinimalPxi1[] =
    "[Controller]\n"
    "Type=Embedded\n"
    "Vendor=Quovix\n"
    "Model=QX-8110\n"
    "[Embedded]\n"
    "PCISlotPath=03,1F\n";

TEST_F(ControllerRecords, Pxi1MinimalFileLoadsWithEmptyOptionalMembers) {
  for (bool crlf : {true, false}) {
    tStatus status = FreshStatus();
    auto record = Load<cPxi1EmbeddedControllerIni>(kMinimalPxi1, status, crlf);
    ASSERT_EQ(status.code, 0);
    std::string vendor;
    std::string model;
    record->GetVendor(vendor, status);
    record->GetModel(model, status);
    EXPECT_EQ(vendor, "Quovix");
    EXPECT_EQ(model, "QX-8110");
    EXPECT_TRUE(record->GetSmbiosProduct().empty());
    EXPECT_TRUE(record->GetInconclusiveProductNames().empty());
    EXPECT_FALSE(record->IsUnknownController());
    tStrings interfaces{"stale"};
    record->GetSupportedNonBackplaneInterfaces(interfaces, status);
    EXPECT_TRUE(interfaces.empty());
    for (size_t i = 0; i < kIdselEntries; ++i) EXPECT_EQ(record->GetIdsel(i), kIdselWithoutValue) << i;
    EXPECT_FALSE(record->SupportsHalvek());
    EXPECT_EQ(record->GetSlotPath().GetElements(), (std::list<uint8_t>{0x03, 0x1F}));
    EXPECT_EQ(status.code, 0);
  }
}

TEST_F(ControllerRecords, Pxi1FullFileFillsEveryMember) {
  tStatus status = FreshStatus();
  auto record = Load<cPxi1EmbeddedControllerIni>(std::string(kMinimalPxi1) +
                                                     "IDSELList=2,5\n"
                                                     "IDSEL2=300\n"
                                                     "IDSEL5=7\n"
                                                     "[Controller]\n"
                                                     "SMBIOSProduct=QX8110\n"
                                                     "InconclusiveProductNames=QX8100,QX8110 B\n"
                                                     "IsUnknownController=Yes\n"
                                                     "SupportedNonBackplaneInterfaces=USB,Ethernet\n"
                                                     "SupportsHalvek=1\n"
                                                     "[Halvek]\n"
                                                     "SupportsTempCRC=1\n"
                                                     "CpuName=Quad Core\n",
                                                 status);
  ASSERT_EQ(status.code, 0);
  EXPECT_EQ(record->GetSmbiosProduct(), "QX8110");
  EXPECT_EQ(record->GetInconclusiveProductNames(), (tStrings{"QX8100", "QX8110 B"}));
  EXPECT_TRUE(record->IsUnknownController());
  tStrings interfaces{"stale"};
  record->GetSupportedNonBackplaneInterfaces(interfaces, status);
  EXPECT_EQ(interfaces, (tStrings{"USB", "Ethernet"}));
  EXPECT_EQ(record->GetIdsel(2), 44);  // 300 modulo 256
  EXPECT_EQ(record->GetIdsel(5), 7);
  EXPECT_EQ(record->GetIdsel(3), kIdselWithoutValue);
  EXPECT_TRUE(record->SupportsHalvek());
  bool crc = false;
  record->SupportsTempCRC(&crc, status);
  EXPECT_TRUE(crc);
  std::string cpu;
  record->GetCpuName(cpu, status);
  EXPECT_EQ(cpu, "Quad Core");
  EXPECT_EQ(status.code, 0);
}

TEST_F(ControllerRecords, Pxi1RejectedFiles) {
  const struct {
    const char* from;
    const char* to;
    int32_t code;
  } cases[] = {
      {"Type=Embedded", "Type=embedded", QXHALVEK_ERROR_BAD_VALUE},
      {"Type=Embedded", "Type=Remote", QXHALVEK_ERROR_BAD_VALUE},
      {"Type=Embedded", "", QXHALVEK_ERROR_INI_KEY_MISSING},
      {"Vendor=Quovix", "", QXHALVEK_ERROR_INI_KEY_MISSING},
      {"Model=QX-8110", "", QXHALVEK_ERROR_INI_KEY_MISSING},
      {"PCISlotPath=03,1F", "", QXHALVEK_ERROR_INI_KEY_MISSING},
      {"PCISlotPath=03,1F", "PCISlotPath=ZZ", QXHALVEK_ERROR_BAD_PATH_OR_TEXT},
      {"PCISlotPath=03,1F", "PCISlotPath=MR1A03", QXHALVEK_ERROR_BAD_PATH_OR_TEXT},
      {"PCISlotPath=03,1F", "PCISlotPath=03,1F\nIDSELList=2,x", QXHALVEK_ERROR_INI_BAD_FORM},
      {"PCISlotPath=03,1F", "PCISlotPath=03,1F\nIDSELList=2\nIDSEL2=abc", QXHALVEK_ERROR_BAD_VALUE},
      {"PCISlotPath=03,1F", "PCISlotPath=03,1F\nIDSELList=2\nIDSEL2=99999999999", QXHALVEK_ERROR_BAD_VALUE},
  };
  for (const auto& c : cases) {
    std::string text = kMinimalPxi1;
    text.replace(text.find(c.from), std::string(c.from).size(), c.to);
    tStatus status = FreshStatus();
    auto record = Load<cPxi1EmbeddedControllerIni>(text, status);
    EXPECT_EQ(status.code, c.code) << c.to;
  }
}

TEST_F(ControllerRecords, Pxi1UnknownControllerFlagIsExactlyYes) {
  for (const char* value : {"yes", "YES", "No", "1", "\"\""}) {
    tStatus status = FreshStatus();
    auto record =
        Load<cPxi1EmbeddedControllerIni>(std::string(kMinimalPxi1) + "[Controller]\nIsUnknownController=" + value, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_FALSE(record->IsUnknownController()) << value;
  }
}

// Indexes outside 0..31 are ignored; a listed index without its key keeps
// 0xFF; the table is never written outside its 32 entries.
TEST_F(ControllerRecords, Pxi1IdselIndexesOutsideTheTableAreIgnored) {
  tStatus status = FreshStatus();
  auto record = Load<cPxi1EmbeddedControllerIni>(std::string(kMinimalPxi1) +
                                                     "IDSELList=-1,32,1000,-2147483648,2147483647,0,31,3,9\n"
                                                     "IDSEL-1=1\nIDSEL32=2\nIDSEL1000=3\n"
                                                     "IDSEL0=-1\nIDSEL31=0x5\nIDSEL9=265\n",
                                                 status);
  ASSERT_EQ(status.code, QXHALVEK_ERROR_BAD_VALUE);  // IDSEL31 is not decimal
  tStatus second = FreshStatus();
  record = Load<cPxi1EmbeddedControllerIni>(std::string(kMinimalPxi1) +
                                                "IDSELList=-1,32,1000,-2147483648,2147483647,0,31,3,9\n"
                                                "IDSEL-1=1\nIDSEL32=2\nIDSEL1000=x\n"
                                                "IDSEL0=-1\nIDSEL31=31\nIDSEL9=265\n",
                                            second);
  ASSERT_EQ(second.code, 0);
  EXPECT_EQ(record->GetIdsel(0), 0xFF);  // -1 in the low 8 bits
  EXPECT_EQ(record->GetIdsel(31), 31);
  EXPECT_EQ(record->GetIdsel(3), kIdselWithoutValue);  // listed, no key
  EXPECT_EQ(record->GetIdsel(9), 9);
  EXPECT_EQ(record->GetIdsel(32), kIdselWithoutValue);
  for (size_t i : {1u, 2u, 4u, 30u}) EXPECT_EQ(record->GetIdsel(i), kIdselWithoutValue) << i;
}

TEST_F(ControllerRecords, TemperatureChecksumAndCpuNameReportMissingKeys) {
  tStatus loaded = FreshStatus();
  auto record = Load<cPxi1EmbeddedControllerIni>(kMinimalPxi1, loaded);
  ASSERT_EQ(loaded.code, 0);
  tStatus status = FreshStatus();
  bool crc = true;
  record->SupportsTempCRC(&crc, status);
  EXPECT_FALSE(crc);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INI_KEY_MISSING);
  tStatus name = FreshStatus();
  std::string cpu = "kept";
  record->GetCpuName(cpu, name);
  EXPECT_EQ(name.code, QXHALVEK_ERROR_INI_KEY_MISSING);
  EXPECT_EQ(cpu, "kept");
}

TEST_F(ControllerRecords, TemperatureChecksumIsFalseForZeroOrBadValues) {
  const struct {
    const char* value;
    int32_t code;
  } cases[] = {{"0", 0}, {"-1", QXHALVEK_ERROR_BAD_VALUE}, {"Yes", QXHALVEK_ERROR_BAD_VALUE}};
  for (const auto& c : cases) {
    tStatus loaded = FreshStatus();
    auto record = Load<cPxieEmbeddedControllerIni>(
        std::string("[ModuleParams]\nModuleStyle=Embedded\n[ModuleId]\nVendor=V\nModel=M\n[Halvek]\nSupportsTempCRC=") +
            c.value,
        loaded);
    ASSERT_EQ(loaded.code, 0);
    tStatus status = FreshStatus();
    bool crc = true;
    record->SupportsTempCRC(&crc, status);
    EXPECT_FALSE(crc) << c.value;
    EXPECT_EQ(status.code, c.code) << c.value;
  }
}

constexpr char kPxieModule[] =
    "[ModuleParams]\n"
    "ModuleStyle=Embedded\n"
    "[ModuleId]\n"
    "Vendor=Quovix\n"
    "Model=QX-8135\n";

TEST_F(ControllerRecords, PxieModuleLoadsAndReadsItsOwnSections) {
  tStatus status = FreshStatus();
  auto record = Load<cPxieEmbeddedControllerIni>(std::string(kPxieModule) +
                                                     "SupportsHalvek=1\n"
                                                     "[ModuleParams]\n"
                                                     "SupportedNonBackplaneInterfaces=USB\n"
                                                     "[Controller]\n"
                                                     "SupportsHalvek=0\n",
                                                 status, false);
  ASSERT_EQ(status.code, 0);
  std::string model;
  record->GetModel(model, status);
  EXPECT_EQ(model, "QX-8135");
  EXPECT_TRUE(record->SupportsHalvek());
  tStrings interfaces;
  record->GetSupportedNonBackplaneInterfaces(interfaces, status);
  EXPECT_EQ(interfaces, tStrings{"USB"});

  tStatus minimal = FreshStatus();
  record = Load<cPxieEmbeddedControllerIni>(kPxieModule, minimal);
  EXPECT_EQ(minimal.code, 0);
  EXPECT_FALSE(record->SupportsHalvek());
}

TEST_F(ControllerRecords, PxieModuleRejectedFiles) {
  const struct {
    const char* from;
    const char* to;
    int32_t code;
  } cases[] = {{"ModuleStyle=Embedded", "ModuleStyle=Remote", QXHALVEK_ERROR_BAD_VALUE},
               {"ModuleStyle=Embedded", "ModuleStyle=EMBEDDED", QXHALVEK_ERROR_BAD_VALUE},
               {"ModuleStyle=Embedded", "", QXHALVEK_ERROR_INI_KEY_MISSING},
               {"Vendor=Quovix", "", QXHALVEK_ERROR_INI_KEY_MISSING},
               {"Model=QX-8135", "", QXHALVEK_ERROR_INI_KEY_MISSING},
               {"[ModuleId]", "[Moduleid]", QXHALVEK_ERROR_INI_KEY_MISSING}};
  for (const auto& c : cases) {
    std::string text = kPxieModule;
    text.replace(text.find(c.from), std::string(c.from).size(), c.to);
    tStatus status = FreshStatus();
    auto record = Load<cPxieEmbeddedControllerIni>(text, status);
    EXPECT_EQ(status.code, c.code) << c.to;
  }
}

// The optional keys forget only their own missing-key code: an earlier
// failure of a required key stays.
TEST_F(ControllerRecords, OptionalKeysNeverHideARequiredKeyError) {
  tStatus status = FreshStatus();
  auto record = Load<cPxieEmbeddedControllerIni>("[ModuleParams]\nModuleStyle=Embedded\n[ModuleId]\nVendor=V\n", status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INI_KEY_MISSING);
  tStatus pxi1 = FreshStatus();
  auto other = Load<cPxi1EmbeddedControllerIni>("[Controller]\nType=Embedded\nVendor=V\nModel=M\n", pxi1);
  EXPECT_EQ(pxi1.code, QXHALVEK_ERROR_INI_KEY_MISSING);
}

}  // namespace
}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
