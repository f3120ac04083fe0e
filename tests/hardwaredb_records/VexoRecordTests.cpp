// Remote controller and link card descriptions: Yes/No keys, the function
// list section, the module style and the topology depth.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <string>

#include "pxidrivertools/hardwaredb/cPxi1RemoteControllerIni.h"
#include "pxidrivertools/hardwaredb/cPxiUpstreamVexoIni.h"
#include "pxidrivertools/hardwaredb/cPxieRemoteControllerIni.h"
#include "tests/hardwaredb_records/RecordTestSupport.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {

using VexoRecords = qxtest::RecordTest;
using tStrings = std::list<std::string>;

std::string RemoteController(const std::string& type, const std::string& extraKeys) {
  return "[Controller]\nType=" + type + "\nVendor=Quovix\nModel=QX-8336\nPossibleLinkTypes=Copper,Fiber\n" + extraKeys +
         "\n[" + type + "]\nFunctionList=0,3\n[Function0]\nType=Device\nManufCode=1093\nModelCode=1\n" +
         "[Function3]\nType=ExternalBridge\nManufCode=1093\nModelCode=2\n";
}

TEST_F(VexoRecords, RemoteControllerReadsFunctionsFromTheSectionItsTypeNames) {
  for (const char* type : {"Bridge", "ComplexBridge"}) {
    tStatus status = FreshStatus();
    auto record = Load<cPxi1RemoteControllerIni>(RemoteController(type, "RequireUserID=Yes\nIntegrated=No"), status);
    ASSERT_EQ(status.code, 0) << type;
    std::list<cVexoComponentNode*> nodes;
    record->GetFunctionList(nodes, status);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes.front()->GetFunctionNumber(), 0);
    EXPECT_EQ(nodes.front()->GetType(), kVexoNodeDevice);
    EXPECT_EQ(nodes.back()->GetFunctionNumber(), 3);
    EXPECT_EQ(nodes.back()->GetDeviceNumber(), 0);
    EXPECT_EQ(nodes.back()->GetModelCode(), 2);
    tStrings links{"stale"};
    record->GetPossibleLinkTypes(links, status);
    EXPECT_EQ(links, (tStrings{"Copper", "Fiber"}));
    EXPECT_TRUE(record->RequiresUserId());
    EXPECT_FALSE(record->IsIntegrated());
    EXPECT_FALSE(record->SupportsHalvek());
    EXPECT_EQ(status.code, 0);
  }
  // The other section's function list is not looked at.
  std::string text = RemoteController("Bridge", "");
  text.replace(text.find("[Bridge]"), 8, "[ComplexBridge]");
  tStatus status = FreshStatus();
  auto record = Load<cPxi1RemoteControllerIni>(text, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INI_KEY_MISSING);
}

TEST_F(VexoRecords, RemoteControllerYesNoKeysAndRejections) {
  const struct {
    const char* type;
    const char* keys;
    int32_t code;
    bool requireUserId;
  } cases[] = {
      {"Bridge", "", 0, false},
      {"Bridge", "RequireUserID=No", 0, false},
      {"Bridge", "RequireUserID=yes", QXHALVEK_ERROR_INI_BAD_FORM, false},
      {"Bridge", "Integrated=YES", QXHALVEK_ERROR_INI_BAD_FORM, false},
      {"Bridge", "Integrated=no", QXHALVEK_ERROR_INI_BAD_FORM, false},
      {"Bridge", "Integrated=\"\"", QXHALVEK_ERROR_INI_BAD_FORM, false},
      {"bridge", "", QXHALVEK_ERROR_BAD_VALUE, false},
      {"Embedded", "", QXHALVEK_ERROR_BAD_VALUE, false},
  };
  for (const auto& c : cases) {
    tStatus status = FreshStatus();
    auto record = Load<cPxi1RemoteControllerIni>(RemoteController(c.type, c.keys), status, false);
    EXPECT_EQ(status.code, c.code) << c.type << " " << c.keys;
    if (c.code == 0) {
      EXPECT_EQ(record->RequiresUserId(), c.requireUserId);
    }
  }
  const std::string full = RemoteController("Bridge", "");
  for (const char* required : {"Type=Bridge\n", "Vendor=Quovix\n", "Model=QX-8336\n", "PossibleLinkTypes=Copper,Fiber\n",
                               "FunctionList=0,3\n", "[Function3]\n", "ManufCode=1093\nModelCode=2\n"}) {
    std::string text = full;
    text.erase(text.find(required), std::string(required).size());
    tStatus status = FreshStatus();
    auto record = Load<cPxi1RemoteControllerIni>(text, status);
    EXPECT_EQ(status.code, QXHALVEK_ERROR_INI_KEY_MISSING) << required;
  }
}

// A missing Yes/No key resets the record, a warning held before included, but
// never hides an error recorded before it.
TEST_F(VexoRecords, MissingYesNoKeyResetsOnlyItsOwnCode) {
  auto record = std::make_unique<cPxi1RemoteControllerIni>();
  tStatus status = FreshStatus();
  SetStatusCode(status, 313300, "qxHalvek", "warning", 1);
  iPxiDeviceIni& base = *record;
  base.Load(Write(RemoteController("Bridge", "")).c_str(), 0, status);
  EXPECT_EQ(status.code, 0);

  tStatus missingVendor = FreshStatus();
  std::string text = RemoteController("Bridge", "");
  text.erase(text.find("Vendor=Quovix\n"), 14);
  record = Load<cPxi1RemoteControllerIni>(text, missingVendor);
  EXPECT_EQ(missingVendor.code, QXHALVEK_ERROR_INI_KEY_MISSING);
}

constexpr char kPxieRemote[] =
    "[ModuleParams]\n"
    "ModuleStyle=Remote\n"
    "PossibleLinkTypes=Copper\n"
    "[ModuleId]\n"
    "Vendor=Quovix\n"
    "Model=QX-8360\n";

TEST_F(VexoRecords, PxieRemoteModuleLoadsOnlyWhenRemote) {
  tStatus status = FreshStatus();
  auto record = Load<cPxieRemoteControllerIni>(
      std::string(kPxieRemote) + "[ModuleParams]\nIntegrated=Yes\nUnsupportedLinkTypes=Wireless,Optical\n", status);
  ASSERT_EQ(status.code, 0);
  EXPECT_TRUE(record->IsIntegrated());
  EXPECT_EQ(record->GetPossibleLinkTypes(), tStrings{"Copper"});
  EXPECT_EQ(record->GetUnsupportedLinkTypes(), (tStrings{"Wireless", "Optical"}));
  EXPECT_FALSE(record->SupportsHalvek());

  const struct {
    const char* from;
    const char* to;
    int32_t code;
  } cases[] = {{"", "", 0},
               {"ModuleStyle=Remote", "ModuleStyle=Embedded", QXHALVEK_ERROR_BAD_PATH_OR_TEXT},
               {"ModuleStyle=Remote", "ModuleStyle=remote", QXHALVEK_ERROR_BAD_PATH_OR_TEXT},
               {"ModuleStyle=Remote", "", QXHALVEK_ERROR_INI_KEY_MISSING},
               {"Vendor=Quovix", "", QXHALVEK_ERROR_INI_KEY_MISSING},
               {"PossibleLinkTypes=Copper", "", QXHALVEK_ERROR_INI_KEY_MISSING},
               {"PossibleLinkTypes=Copper", "PossibleLinkTypes=Copper\nIntegrated=Maybe", QXHALVEK_ERROR_INI_BAD_FORM}};
  for (const auto& c : cases) {
    std::string text = kPxieRemote;
    if (*c.from != '\0') text.replace(text.find(c.from), std::string(c.from).size(), c.to);
    tStatus local = FreshStatus();
    auto other = Load<cPxieRemoteControllerIni>(text, local, false);
    EXPECT_EQ(local.code, c.code) << c.to;
  }
}

std::string UpstreamCard(const std::string& keys) {
  return "[UpstreamVEXO]\nVendor=Quovix\nModel=QX-8361\nPossibleLinkTypes=Copper\n" + keys + "\n";
}

constexpr char kBridge[] = "[Bridge]\nFunctionList=0\n[Function0]\nType=Device\nManufCode=1\nModelCode=2\n";

TEST_F(VexoRecords, UpstreamCardInterfaceDepthAndImplicitDownstream) {
  const struct {
    std::string text;
    int32_t code;
    int32_t depth;
    size_t functions;
  } cases[] = {
      {UpstreamCard("InterfaceToHost=PXIe\nDownstreamImplicit=Yes"), 0, 0, 0},
      {UpstreamCard("InterfaceToHost=PXIe") + kBridge, 0, 0, 1},
      {UpstreamCard("InterfaceToHost=PXIe\nTopologyDepth=x") + kBridge, 0, 0, 1},  // not read
      {UpstreamCard("InterfaceToHost=PXI1\nTopologyDepth=3") + kBridge, 0, 3, 1},
      {UpstreamCard("InterfaceToHost=Other\nDownstreamImplicit=Yes\nIsController=Yes"), 0, 0, 0},
      {UpstreamCard("InterfaceToHost=PXI1") + kBridge, QXHALVEK_ERROR_INI_KEY_MISSING, 0, 0},
      {UpstreamCard("InterfaceToHost=PXI1\nTopologyDepth=x") + kBridge, QXHALVEK_ERROR_BAD_VALUE, 0, 0},
      {UpstreamCard("InterfaceToHost=PXIe"), QXHALVEK_ERROR_INI_KEY_MISSING, 0, 0},  // no [Bridge]
      {UpstreamCard("DownstreamImplicit=Yes"), QXHALVEK_ERROR_INI_KEY_MISSING, 0, 0},
      {UpstreamCard("InterfaceToHost=PXIe\nDownstreamImplicit=True"), QXHALVEK_ERROR_INI_BAD_FORM, 0, 0},
      {UpstreamCard("InterfaceToHost=PXIe\nIsController=no") + kBridge, QXHALVEK_ERROR_INI_BAD_FORM, 0, 0},
  };
  for (const auto& c : cases) {
    tStatus status = FreshStatus();
    auto record = Load<cPxiUpstreamVexoIni>(c.text, status);
    EXPECT_EQ(status.code, c.code) << c.text;
    if (c.code != 0) continue;
    EXPECT_EQ(record->GetTopologyDepth(), c.depth) << c.text;
    std::list<cVexoComponentNode*> nodes;
    record->GetFunctionList(nodes, status);
    EXPECT_EQ(nodes.size(), c.functions) << c.text;
  }
}

}  // namespace
}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
