// Component nodes read recursively from their sections, and slot path texts.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <ostream>
#include <string>

#include "pxidrivertools/hardwaredb/cVexoComponentNode.h"
#include "pxidrivertools/inifile/cIniFile.h"
#include "pxidrivertools/slotpath/cSlotPath.h"
#include "tests/hardwaredb_records/RecordTestSupport.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {

class ComponentNodes : public qxtest::RecordTest {
 protected:
  // Parses the node of section "F" from the text; the status is returned.
  int32_t Parse(const std::string& text, cVexoComponentNode& node, tVexoNodeBudget* budget = nullptr) {
    tStatus status = FreshStatus();
    ini_.Load(Write(text).c_str(), kIniLoadCaseSensitive, status);
    EXPECT_EQ(status.code, 0);
    if (budget != nullptr) {
      node.ParseNode(ini_, "F", 4, 5, *budget, status);
    } else {
      node.ParseNode(ini_, "F", 4, 5, status);
    }
    return status.code;
  }

  cIniFile ini_;
};

TEST_F(ComponentNodes, DeviceKeepsItsNumbersAndCodesAndReadsNoDeviceList) {
  cVexoComponentNode node;
  ASSERT_EQ(Parse("[F]\nType=Device\nManufCode=FFFF\nModelCode=0x1a2b\nDeviceList=0\n", node), 0);
  EXPECT_EQ(node.GetType(), kVexoNodeDevice);
  EXPECT_EQ(node.GetDeviceNumber(), 4);
  EXPECT_EQ(node.GetFunctionNumber(), 5);
  EXPECT_EQ(node.GetManufacturerCode(), 0xFFFF);
  EXPECT_EQ(node.GetModelCode(), 0x1A2B);
  EXPECT_FALSE(node.HasSubsystemCodes());
  EXPECT_TRUE(node.GetChildren().empty());
}

TEST_F(ComponentNodes, SubsystemCodesNeedTheManufacturerKey) {
  cVexoComponentNode with;
  ASSERT_EQ(Parse("[F]\nType=ExternalBridge\nManufCode=1\nModelCode=2\nSubsystemManufCode=3\nSubsystemModelCode=4\n",
                  with),
            0);
  EXPECT_TRUE(with.HasSubsystemCodes());
  EXPECT_EQ(with.GetSubsystemManufacturerCode(), 3);
  EXPECT_EQ(with.GetSubsystemModelCode(), 4);
  cVexoComponentNode without;
  ASSERT_EQ(Parse("[F]\nType=Device\nManufCode=1\nModelCode=2\nSubsystemModelCode=zz\n", without), 0);
  EXPECT_FALSE(without.HasSubsystemCodes());
  EXPECT_EQ(without.GetSubsystemModelCode(), 0);
}

TEST_F(ComponentNodes, RejectedSections) {
  const struct {
    const char* keys;
    int32_t code;
  } cases[] = {
      {"Type=device\nManufCode=1\nModelCode=2", QXHALVEK_ERROR_BAD_VALUE},
      {"ManufCode=1\nModelCode=2", QXHALVEK_ERROR_INI_KEY_MISSING},
      {"Type=Device\nManufCode=10000\nModelCode=2", QXHALVEK_ERROR_BAD_VALUE},
      {"Type=Device\nManufCode=1\nModelCode=10000", QXHALVEK_ERROR_BAD_VALUE},
      {"Type=Device\nModelCode=2", QXHALVEK_ERROR_INI_KEY_MISSING},
      {"Type=Device\nManufCode=zz\nModelCode=2", QXHALVEK_ERROR_INI_BAD_FORM},
      {"Type=Device\nManufCode=1\nModelCode=2\nSubsystemManufCode=3", QXHALVEK_ERROR_INI_KEY_MISSING},
      {"Type=Device\nManufCode=1\nModelCode=2\nSubsystemManufCode=10000\nSubsystemModelCode=1",
       QXHALVEK_ERROR_BAD_VALUE},
      {"Type=InternalBridge\nManufCode=1\nModelCode=2", QXHALVEK_ERROR_INI_KEY_MISSING},
      {"Type=InternalBridge\nManufCode=1\nModelCode=2\nDeviceList=1,x", QXHALVEK_ERROR_INI_BAD_FORM},
      {"Type=InternalBridge\nManufCode=1\nModelCode=2\nDeviceList=7", QXHALVEK_ERROR_INI_KEY_MISSING},
      {"Type=InternalBridge\nManufCode=1\nModelCode=2\nDeviceList=7\n[FDevice7]\nFunctionList=1",
       QXHALVEK_ERROR_INI_KEY_MISSING},
      {"Type=InternalBridge\nManufCode=1\nModelCode=2\nDeviceList=7\n[FDevice7]\nFunctionList=1\n"
       "[FDevice7Function1]\nType=Device\nManufCode=1",
       QXHALVEK_ERROR_INI_KEY_MISSING},
  };
  for (const auto& c : cases) {
    cVexoComponentNode node;
    EXPECT_EQ(Parse(std::string("[F]\n") + c.keys + "\n", node), c.code) << c.keys;
  }
}

TEST_F(ComponentNodes, InternalBridgesNestByDeviceAndFunction) {
  cVexoComponentNode node;
  ASSERT_EQ(Parse("[F]\nType=InternalBridge\nManufCode=1\nModelCode=2\nDeviceList=2,0\n"
                  "[FDevice2]\nFunctionList=1,0\n"
                  "[FDevice0]\nFunctionList=3\n"
                  "[FDevice2Function1]\nType=InternalBridge\nManufCode=3\nModelCode=4\nDeviceList=9\n"
                  "[FDevice2Function1Device9]\nFunctionList=7\n"
                  "[FDevice2Function1Device9Function7]\nType=Device\nManufCode=5\nModelCode=6\n"
                  "[FDevice2Function0]\nType=Device\nManufCode=7\nModelCode=8\n"
                  "[FDevice0Function3]\nType=ExternalBridge\nManufCode=9\nModelCode=A\n",
                  node),
            0);
  ASSERT_EQ(node.GetChildren().size(), 3u);
  auto child = node.GetChildren().begin();
  EXPECT_EQ((*child)->GetDeviceNumber(), 2);
  EXPECT_EQ((*child)->GetFunctionNumber(), 1);
  ASSERT_EQ((*child)->GetChildren().size(), 1u);
  const cVexoComponentNode* grandchild = (*child)->GetChildren().front();
  EXPECT_EQ(grandchild->GetDeviceNumber(), 9);
  EXPECT_EQ(grandchild->GetFunctionNumber(), 7);
  EXPECT_EQ(grandchild->GetModelCode(), 6);
  ++child;
  EXPECT_EQ((*child)->GetManufacturerCode(), 7);
  ++child;
  EXPECT_EQ((*child)->GetDeviceNumber(), 0);
  EXPECT_EQ((*child)->GetFunctionNumber(), 3);
  EXPECT_EQ((*child)->GetType(), kVexoNodeExternalBridge);
}

// Lists that repeat the same numbers would multiply the nodes at every level
// (256 per level here, 16 million at the third); the record stops at the
// number of functions a PCI hierarchy can hold.
TEST_F(ComponentNodes, RepeatedListsCannotGrowTheTreeWithoutBound) {
  std::string sixteenZeros = "0";
  for (int i = 1; i < 16; ++i) sixteenZeros += ",0";
  std::string text;
  std::string section = "F";
  for (int level = 0; level < 4; ++level) {
    text += "[" + section + "]\nType=InternalBridge\nManufCode=1\nModelCode=2\nDeviceList=" + sixteenZeros + "\n";
    text += "[" + section + "Device0]\nFunctionList=" + sixteenZeros + "\n";
    section += "Device0Function0";
  }
  text += "[" + section + "]\nType=Device\nManufCode=1\nModelCode=2\n";
  cVexoComponentNode node;
  EXPECT_EQ(Parse(text, node), QXHALVEK_ERROR_BAD_VALUE);
}

TEST_F(ComponentNodes, NestingDeeperThanTheBudgetAllowsFails) {
  const std::string text =
      "[F]\nType=InternalBridge\nManufCode=1\nModelCode=2\nDeviceList=0\n[FDevice0]\nFunctionList=0\n"
      "[FDevice0Function0]\nType=InternalBridge\nManufCode=1\nModelCode=2\nDeviceList=0\n"
      "[FDevice0Function0Device0]\nFunctionList=0\n"
      "[FDevice0Function0Device0Function0]\nType=Device\nManufCode=1\nModelCode=2\n";
  tVexoNodeBudget deepEnough;
  deepEnough.depthLeft = 3;
  cVexoComponentNode fits;
  EXPECT_EQ(Parse(text, fits, &deepEnough), 0);
  EXPECT_EQ(deepEnough.nodesLeft, 256u * 32u * 8u - 3u);
  tVexoNodeBudget tooShallow;
  tooShallow.depthLeft = 2;
  cVexoComponentNode deeper;
  EXPECT_EQ(Parse(text, deeper, &tooShallow), QXHALVEK_ERROR_BAD_VALUE);
  tVexoNodeBudget twoNodes;
  twoNodes.nodesLeft = 2;
  cVexoComponentNode larger;
  EXPECT_EQ(Parse(text, larger, &twoNodes), QXHALVEK_ERROR_BAD_VALUE);
}

struct tSlotPathCase {
  const char* text;
  int32_t code;
  uint32_t root;
  std::list<uint8_t> elements;
};

void PrintTo(const tSlotPathCase& c, std::ostream* out) {
  *out << (*c.text == '\0' ? "empty" : "");
  for (const char* p = c.text; *p != '\0'; ++p) *out << (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
}

class SlotPaths : public testing::TestWithParam<tSlotPathCase> {};

// Each text sits in a heap block of exactly its size, so that a look past its
// end shows in the sanitizer run.
TEST_P(SlotPaths, Parse) {
  const tSlotPathCase& c = GetParam();
  const size_t size = std::strlen(c.text) + 1;
  std::unique_ptr<char[]> text(new char[size]);
  std::memcpy(text.get(), c.text, size);
  cSlotPath path;
  tStatus earlier = FreshStatus();
  path.ParseSlotPath("MR01:77", earlier);  // an earlier path is replaced
  tStatus status = FreshStatus();
  path.ParseSlotPath(text.get(), status);
  EXPECT_EQ(status.code, c.code);
  if (c.code == 0) {
    EXPECT_EQ(path.GetRootNumber(), c.root);
    EXPECT_EQ(path.GetElements(), c.elements);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SlotPaths,
                         testing::Values(tSlotPathCase{"MR1A:03,1F", 0, 0x1A, {0x03, 0x1F}},
                                         tSlotPathCase{"03,1F", 0, 0, {0x03, 0x1F}},
                                         tSlotPathCase{"mr1a:03", QXHALVEK_ERROR_BAD_PATH_OR_TEXT, 0, {}},
                                         tSlotPathCase{"MRff:0a,0B", 0, 0xFF, {0x0A, 0x0B}},
                                         tSlotPathCase{"", 0, 0, {}}, tSlotPathCase{"MR1A:", 0, 0x1A, {}},
                                         tSlotPathCase{"1,02", 0, 0, {0x01}}, tSlotPathCase{"03,1F,", 0, 0, {3, 0x1F}},
                                         tSlotPathCase{"03;1F", 0, 0, {3}}, tSlotPathCase{"0311", 0, 0, {3}},
                                         tSlotPathCase{"3", 0, 0, {3}}, tSlotPathCase{"03,", 0, 0, {3}},
                                         tSlotPathCase{"zz", QXHALVEK_ERROR_BAD_PATH_OR_TEXT, 0, {}},
                                         tSlotPathCase{",03", QXHALVEK_ERROR_BAD_PATH_OR_TEXT, 0, {}},
                                         tSlotPathCase{"03,zz", QXHALVEK_ERROR_BAD_PATH_OR_TEXT, 0, {}},
                                         tSlotPathCase{" 03", QXHALVEK_ERROR_BAD_PATH_OR_TEXT, 0, {}},
                                         tSlotPathCase{"M", QXHALVEK_ERROR_BAD_PATH_OR_TEXT, 0, {}},
                                         tSlotPathCase{"MR", QXHALVEK_ERROR_BAD_PATH_OR_TEXT, 0, {}},
                                         tSlotPathCase{"MR1", QXHALVEK_ERROR_BAD_PATH_OR_TEXT, 0, {}},
                                         tSlotPathCase{"MR1A", QXHALVEK_ERROR_BAD_PATH_OR_TEXT, 0, {}},
                                         tSlotPathCase{"MR1A03,1F", QXHALVEK_ERROR_BAD_PATH_OR_TEXT, 0, {}},
                                         tSlotPathCase{"MR1:03", QXHALVEK_ERROR_BAD_PATH_OR_TEXT, 0, {}},
                                         tSlotPathCase{"MRZZ:03", QXHALVEK_ERROR_BAD_PATH_OR_TEXT, 0, {}}));

TEST(SlotPath, NullTextAndEarlierErrors) {
  cSlotPath path;
  tStatus status = FreshStatus();
  path.ParseSlotPath(nullptr, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_BAD_PATH_OR_TEXT);
  EXPECT_STREQ(status.file, "slotpath\\cSlotPath");
  tStatus parsed = FreshStatus();
  path.ParseSlotPath("04", parsed);
  path.ParseSlotPath("05", status);  // does nothing on an error
  EXPECT_EQ(path.GetElements(), std::list<uint8_t>{4});
}

}  // namespace
}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
