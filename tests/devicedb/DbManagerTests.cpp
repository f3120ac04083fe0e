// The description database: folders through the registry, kinds, scans,
// rescans and the records it hands out.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pxidrivertools/hardwaredb/cChassisDescIni.h"
#include "pxidrivertools/hardwaredb/cPxi1EmbeddedControllerIni.h"
#include "pxidrivertools/hardwaredb/cPxi1RemoteControllerIni.h"
#include "pxidrivertools/hardwaredb/cPxiUpstreamVexoIni.h"
#include "pxidrivertools/hardwaredb/cPxieChassisDriverDescIni.h"
#include "pxidrivertools/hardwaredb/cPxieEmbeddedControllerIni.h"
#include "pxidrivertools/hardwaredb/cPxieRemoteControllerIni.h"
#include "pxidrivertools/hardwaredb/cTorvelDeviceDbManager.h"
#include "pxidrivertools/winlap/Filesystem.h"
#include "qxkavo/quarks/osFileOpen.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/EndsAtOnce.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFileTimes.h"
#include "tests/support/TestRegistry.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {
namespace fs = std::filesystem;

constexpr char kDatabaseSource[] = "hardwaredb\\cTorvelDeviceDbManager";
constexpr char kChassisFolder[] = "PXIe Chassis";
constexpr char kSystemModulesFolder[] = "PXIe System Modules";
constexpr char kControllersFolder[] = "Hardware Descriptions/Controllers";
constexpr char kUpstreamFolder[] = "UpstreamVEXO";
constexpr char kPxisaFallbackFolder[] = "Hardware Descriptions/Chassis";

// ---- Description files --------------------------------------------------------

std::string ChassisDriver(const std::string& vendor, const std::string& model) {
  return "[Chassis]\nVendor=" + vendor + "\nModel=" + model + "\nSupportsHalvek=1\nCMCType=Cypress\n";
}

std::string PxieModule(const std::string& vendor, const std::string& model, const char* style = "Embedded") {
  return std::string("[ModuleParams]\nModuleStyle=") + style + "\nPossibleLinkTypes=Copper\n[ModuleId]\nVendor=" +
         vendor + "\nModel=" + model + "\n";
}

std::string Pxi1Controller(const std::string& vendor, const std::string& model) {
  return "[Controller]\nType=Embedded\nVendor=" + vendor + "\nModel=" + model +
         "\n[Embedded]\nPCISlotPath=MR1A:03,1F\n";
}

std::string Pxi1Bridge(const std::string& vendor, const std::string& model, const char* requireUserId) {
  std::string text = "[Controller]\nType=Bridge\nVendor=" + vendor + "\nModel=" + model + "\n";
  if (requireUserId != nullptr) text += std::string("RequireUserID=") + requireUserId + "\n";
  return text + "PossibleLinkTypes=Copper\n[Bridge]\nFunctionList=0\n[Function0]\nType=Device\nManufCode=1234\n"
                "ModelCode=5678\n";
}

std::string Upstream(const std::string& vendor, const std::string& model, const char* host) {
  return "[UpstreamVEXO]\nVendor=" + vendor + "\nModel=" + model + "\nDownstreamImplicit=Yes\nInterfaceToHost=" +
         host + "\nTopologyDepth=1\nPossibleLinkTypes=Copper\n";
}

std::string PxisaChassis(const std::string& vendor, const std::string& model, bool starTiming, bool triggerBus) {
  std::string text = "[CHASSIS]\nvendor=" + vendor + "\nMODEL=" + model + "\n";
  if (starTiming) text += "StarSystemTimingSetList=\"\"\n";
  if (triggerBus) text += "TriggerBusList=0,1\n";
  return text;
}

// ---- Fixture ------------------------------------------------------------------

// A base folder registered as the resource manager's "Path" (in the 32-bit
// view, where the database reads it), description folders below it, and a
// database of the test's own.
class DescriptionDatabase : public testing::Test {
 protected:
  // The resource-manager key with the given value lines, plus extra keys.
  void UseRegistry(const std::string& pathLines, const std::string& extraKeys = "") {
    qxtest::UseRegistryText(registryFolder_.File("registry-" + std::to_string(generation_++) + ".reg"),
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quovix\\QX-KESTRA\\CurrentVersion]\n" +
                                pathLines + "\n" + extraKeys);
  }
  void UseBasePath() { UseRegistry("\"Path\"=\"" + qxtest::RegistryFolderText(base_.Path()) + "\""); }

  std::string Folder(const std::string& relative) const { return base_.Path() + "/" + relative; }

  // Writes a description file, creating its folder.
  std::string Write(const std::string& folder, const std::string& name, const std::string& text) {
    fs::create_directories(Folder(folder));
    const std::string path = Folder(folder) + "/" + name;
    qxtest::WriteTextFile(path, text);
    return path;
  }

  // Makes the next lookup see a changed folder, however fine the clock.
  void Touch(const std::string& folder) { qxtest::ShiftLastWriteTime(Folder(folder), ++shift_); }

  cIniFile* Find(uint32_t mask, const char* vendor, const char* model, tStatus& status) {
    cIniFile* found = nullptr;
    database_.FindDescription(mask, vendor, model, &found, status);
    return found;
  }

  // The model of a record found by a lookup that must succeed.
  std::string ModelOf(uint32_t mask, const char* vendor, const char* model) {
    tStatus status = FreshStatus();
    cIniFile* found = Find(mask, vendor, model, status);
    EXPECT_GE(status.code, 0) << vendor << " " << model;
    std::string text;
    if (auto* record = dynamic_cast<iPxiDeviceIni*>(found)) record->GetModel(text, status);
    return text;
  }

  qxtest::TemporaryFolder base_;
  qxtest::TemporaryFolder registryFolder_;
  cTorvelDeviceDbManager database_;
  int generation_ = 0;
  int shift_ = 0;
};

TEST_F(DescriptionDatabase, FindsAChassisDriverDescriptionByVendorAndModel) {
  UseBasePath();
  Write(kChassisFolder, "one.ini", ChassisDriver("Quovix", "QX-1083"));
  Write(kChassisFolder, "two.ini", ChassisDriver("Quovix", "QX-1085"));
  tStatus status = FreshStatus();
  cIniFile* found = Find(kPxieChassisDriver, "Quovix", "QX-1085", status);
  EXPECT_EQ(status.code, 0);
  auto* chassis = dynamic_cast<cPxieChassisDriverDescIni*>(found);
  ASSERT_NE(chassis, nullptr);
  uint32_t cmcType = 0;
  chassis->GetCMCType(&cmcType, status);
  EXPECT_EQ(cmcType, kCmcTypeCypress);
  EXPECT_EQ(ModelOf(kPxieChassisDriver, "Quovix", "QX-1083"), "QX-1083");
}

TEST_F(DescriptionDatabase, MatchesVendorAndModelExactly) {
  UseBasePath();
  Write(kChassisFolder, "one.ini", ChassisDriver("Quovix", "QX-1083"));
  const std::pair<const char*, const char*> misses[] = {
      {"quovix", "QX-1083"}, {"Quovix", "qx-1083"}, {"Quovix ", "QX-1083"}, {"Quovix", "QX-1083 "}, {"", ""}};
  for (const auto& miss : misses) {
    tStatus status = FreshStatus();
    cIniFile* found = reinterpret_cast<cIniFile*>(&status);
    database_.FindDescription(kPxieChassisDriver, miss.first, miss.second, &found, status);
    EXPECT_EQ(status.code, QXHALVEK_ERROR_NO_DESCRIPTION) << "'" << miss.first << "' '" << miss.second << "'";
    EXPECT_STREQ(status.file, kDatabaseSource);
    EXPECT_EQ(found, reinterpret_cast<cIniFile*>(&status)) << "the output stays as it was";
  }
}

TEST_F(DescriptionDatabase, TriesTheHigherKindFirst) {
  UseBasePath();
  Write(kSystemModulesFolder, "module.ini", PxieModule("Quovix", "QX-3100"));
  Write(kControllersFolder, "controller.ini", Pxi1Controller("Quovix", "QX-3100"));
  tStatus status = FreshStatus();
  cIniFile* found = Find(kPxieEmbeddedController | kPxi1EmbeddedController, "Quovix", "QX-3100", status);
  EXPECT_EQ(status.code, 0);
  EXPECT_NE(dynamic_cast<cPxieEmbeddedControllerIni*>(found), nullptr);
  found = Find(kPxi1EmbeddedController, "Quovix", "QX-3100", status);
  EXPECT_NE(dynamic_cast<cPxi1EmbeddedControllerIni*>(found), nullptr);
}

TEST_F(DescriptionDatabase, AKindThatCannotBeListedEndsTheLookup) {
  UseBasePath();
  Write(kControllersFolder, "controller.ini", Pxi1Controller("Quovix", "QX-3100"));
  tStatus status = FreshStatus();
  cIniFile* found = Find(kPxieEmbeddedController | kPxi1EmbeddedController, "Quovix", "QX-3100", status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_FOLDER_UNLISTABLE);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(ModelOf(kPxi1EmbeddedController, "Quovix", "QX-3100"), "QX-3100");
}

TEST_F(DescriptionDatabase, AnEmptyFolderLeavesItsWarningAndTheLookupGoesOn) {
  UseBasePath();
  fs::create_directories(Folder(kSystemModulesFolder));
  Write(kSystemModulesFolder, "notes.txt", PxieModule("Quovix", "QX-3100"));
  Write(kControllersFolder, "controller.ini", Pxi1Controller("Quovix", "QX-3100"));
  tStatus status = FreshStatus();
  cIniFile* found = Find(kPxieEmbeddedController | kPxi1EmbeddedController, "Quovix", "QX-3100", status);
  EXPECT_EQ(status.code, QXHALVEK_WARNING_NO_FILE_OR_FOLDER_TIME);
  EXPECT_NE(dynamic_cast<cPxi1EmbeddedControllerIni*>(found), nullptr);
}

TEST_F(DescriptionDatabase, AMaskOfZeroTouchesNeitherRegistryNorDisk) {
  UseRegistry("");  // no "Path": reading it would fail
  tStatus status = FreshStatus();
  EXPECT_EQ(Find(0, "Quovix", "QX-1083", status), nullptr);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_NO_DESCRIPTION);
  tStatus highBits = FreshStatus();
  Find(0xFFFFF000u, "Quovix", "QX-1083", highBits);
  EXPECT_EQ(highBits.code, QXHALVEK_ERROR_NO_DESCRIPTION) << "bits above 0x800 are not kinds";
}

TEST_F(DescriptionDatabase, BitOneIsNoKindButReadsTheBasePathFirst) {
  UseRegistry("");
  tStatus status = FreshStatus();
  Find(0x001, "Quovix", "QX-1083", status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_RESOURCE_MANAGER_PATH);
  UseBasePath();
  tStatus second = FreshStatus();
  Find(0x001, "Quovix", "QX-1083", second);
  EXPECT_EQ(second.code, QXHALVEK_ERROR_DESCRIPTION_KIND);
}

TEST_F(DescriptionDatabase, BitsAboveTheKindsAreIgnored) {
  UseBasePath();
  Write(kChassisFolder, "one.ini", ChassisDriver("Quovix", "QX-1083"));
  EXPECT_EQ(ModelOf(0xFFFFF000u | kPxieChassisDriver, "Quovix", "QX-1083"), "QX-1083");
}

TEST_F(DescriptionDatabase, TheFirstFileListedKeepsAPair) {
  UseBasePath();
  Write(kChassisFolder, "a.ini", ChassisDriver("Quovix", "QX-1083"));
  Write(kChassisFolder, "b.ini", ChassisDriver("Quovix", "QX-1083"));
  Write(kChassisFolder, "c.ini", ChassisDriver("Quovix", "QX-1083"));
  std::vector<std::string> listed;
  tStatus listing = FreshStatus();
  ListFiles((qxtest::SystemPath(Folder(kChassisFolder)) + "\\*.ini").c_str(), listed, listing);
  ASSERT_EQ(listed.size(), 3u);
  tStatus status = FreshStatus();
  cIniFile* found = Find(kPxieChassisDriver, "Quovix", "QX-1083", status);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetPath(), listed.front());
}

TEST_F(DescriptionDatabase, ARescanAddsNewFilesAndKeepsEveryRecordInPlace) {
  UseBasePath();
  Write(kChassisFolder, "first.ini", ChassisDriver("Quovix", "QX-1083"));
  tStatus status = FreshStatus();
  cIniFile* first = Find(kPxieChassisDriver, "Quovix", "QX-1083", status);
  ASSERT_NE(first, nullptr);

  Write(kChassisFolder, "second.ini", ChassisDriver("Quovix", "QX-1085"));
  Write(kChassisFolder, "same-pair.ini", ChassisDriver("Quovix", "QX-1083"));
  Touch(kChassisFolder);
  EXPECT_EQ(ModelOf(kPxieChassisDriver, "Quovix", "QX-1085"), "QX-1085");
  EXPECT_EQ(Find(kPxieChassisDriver, "Quovix", "QX-1083", status), first) << "the record loaded first keeps its pair";
  std::string model;
  dynamic_cast<iPxiDeviceIni&>(*first).GetModel(model, status);
  EXPECT_EQ(model, "QX-1083");
  EXPECT_EQ(status.code, 0);
}

TEST_F(DescriptionDatabase, AFolderWhoseTimeStaysIsNotScannedAgain) {
  UseBasePath();
  Write(kChassisFolder, "first.ini", ChassisDriver("Quovix", "QX-1083"));
  EXPECT_EQ(ModelOf(kPxieChassisDriver, "Quovix", "QX-1083"), "QX-1083");
  qxtest::tSavedWriteTime saved(Folder(kChassisFolder));
  Write(kChassisFolder, "second.ini", ChassisDriver("Quovix", "QX-1085"));
  saved.Restore();
  tStatus status = FreshStatus();
  Find(kPxieChassisDriver, "Quovix", "QX-1085", status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_NO_DESCRIPTION);
  Touch(kChassisFolder);
  EXPECT_EQ(ModelOf(kPxieChassisDriver, "Quovix", "QX-1085"), "QX-1085");
}

#ifndef _WIN32
// A changed folder that cannot be listed (every file descriptor of the
// process in use) costs the lookup that found it changed. Later lookups
// answer from the table as last read, and the scan is tried again, without a
// word, until one succeeds: a file added meanwhile is found once the folder
// can be listed again, though the folder's time has not changed since.
TEST_F(DescriptionDatabase, AChangedFolderThatCannotBeListedCostsOneLookup) {
  UseBasePath();
  Write(kChassisFolder, "a.ini", ChassisDriver("Acme", "A-1"));
  EXPECT_EQ(ModelOf(kPxieChassisDriver, "Acme", "A-1"), "A-1");
  Write(kChassisFolder, "b.ini", ChassisDriver("Acme", "B-2"));
  Touch(kChassisFolder);

  rlimit original{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
  rlimit low = original;
  low.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> taken;
  for (int descriptor; (descriptor = open("/dev/null", O_RDONLY)) >= 0;) taken.push_back(descriptor);
  const int openError = errno;
  const struct {
    const char* model;
    bool found;
    int32_t code;
  } lookups[] = {
      {"B-2", false, QXHALVEK_ERROR_FOLDER_UNLISTABLE},
      {"A-1", true, QXHALVEK_SUCCESS},
      {"B-2", false, QXHALVEK_ERROR_NO_DESCRIPTION},
      {"A-1", true, QXHALVEK_SUCCESS},
  };
  std::vector<std::pair<bool, int32_t>> answers;
  for (const auto& lookup : lookups) {
    tStatus status = FreshStatus();
    const bool found = Find(kPxieChassisDriver, "Acme", lookup.model, status) != nullptr;
    answers.emplace_back(found, status.code);
  }
  for (const int descriptor : taken) close(descriptor);
  setrlimit(RLIMIT_NOFILE, &original);

  ASSERT_EQ(openError, EMFILE);
  for (size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].first, lookups[i].found) << "lookup " << i << " of " << lookups[i].model;
    EXPECT_EQ(answers[i].second, lookups[i].code) << "lookup " << i << " of " << lookups[i].model;
  }
  EXPECT_EQ(ModelOf(kPxieChassisDriver, "Acme", "B-2"), "B-2") << "the scan is tried again";
  EXPECT_EQ(ModelOf(kPxieChassisDriver, "Acme", "A-1"), "A-1");
}
#endif

// Only a regular file of at most kOsLargestReadableFile bytes is read: a
// FIFO, a link to a device or a file past the limit named "*.ini" cannot be
// loaded, at once, and a scan skips it like any file that cannot be read.
// The files past and at the limit hold a description at their start, so that
// reading them finds it.
TEST_F(DescriptionDatabase, WhatIsNoRegularFileOrTooLargeIsSkippedAtOnce) {
  UseBasePath();
  Write(kChassisFolder, "good.ini", ChassisDriver("Acme", "GOOD"));
  const auto sized = [&](const char* name, const char* model, uint64_t size) {
    const std::string path = Write(kChassisFolder, name, ChassisDriver("Acme", model) + ";");
    fs::resize_file(path, size);  // the rest a hole of zeros
    return path;
  };
  struct tFile {
    std::string path;
    const char* model;
    bool loads;
  };
  std::vector<tFile> files = {
      {sized("past-the-limit.ini", "PAST", nQXKAVO000::kOsLargestReadableFile + 1), "PAST", false},
      {sized("at-the-limit.ini", "AT", nQXKAVO000::kOsLargestReadableFile), "AT", true},
  };
#ifndef _WIN32
  const std::string fifo = Folder(kChassisFolder) + "/fifo.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = Folder(kChassisFolder) + "/zero.ini";
  ASSERT_EQ(symlink("/dev/zero", link.c_str()), 0);
  files.push_back({fifo, "", false});
  files.push_back({link, "", false});
#endif
  for (const tFile& file : files) {
    cIniFile ini;
    tStatus status = FreshStatus();
    qxtest::ExpectEndsAtOnce(file.path.c_str(), [&] { ini.Load(file.path.c_str(), 0, status); });
    EXPECT_EQ(status.code, file.loads ? QXHALVEK_SUCCESS : QXHALVEK_ERROR_FILE_UNREADABLE) << file.path;
  }
  qxtest::ExpectEndsAtOnce("the scan", [&] { EXPECT_EQ(ModelOf(kPxieChassisDriver, "Acme", "GOOD"), "GOOD"); });
  EXPECT_EQ(ModelOf(kPxieChassisDriver, "Acme", "AT"), "AT");
  tStatus status = FreshStatus();
  EXPECT_EQ(Find(kPxieChassisDriver, "Acme", "PAST", status), nullptr);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_NO_DESCRIPTION);
}

TEST_F(DescriptionDatabase, KindsSharingAFolderEachNoticeAChange) {
  UseBasePath();
  Write(kSystemModulesFolder, "module.ini", PxieModule("Quovix", "QX-3100"));
  Write(kSystemModulesFolder, "remote.ini", PxieModule("Quovix", "QX-8300", "Remote"));
  EXPECT_EQ(ModelOf(kPxieEmbeddedController, "Quovix", "QX-3100"), "QX-3100");
  Write(kSystemModulesFolder, "remote2.ini", PxieModule("Quovix", "QX-8301", "Remote"));
  Touch(kSystemModulesFolder);
  EXPECT_EQ(ModelOf(kPxieEmbeddedController, "Quovix", "QX-3100"), "QX-3100");
  EXPECT_EQ(ModelOf(kPxieRemoteController, "Quovix", "QX-8301"), "QX-8301");
  EXPECT_EQ(ModelOf(kPxieRemoteController, "Quovix", "QX-8300"), "QX-8300");
}

// Files that cannot be read, do not parse, fail their kind's check or lack a
// key never hide the good files beside them, nor a warning the caller holds.
TEST_F(DescriptionDatabase, BadFilesAreSkippedAndHideNothing) {
  UseBasePath();
  Write(kSystemModulesFolder, "good.ini", PxieModule("Quovix", "QX-3100"));
  Write(kSystemModulesFolder, "remote.ini", PxieModule("Quovix", "QX-8300", "Remote"));
  Write(kSystemModulesFolder, "no-model.ini", "[ModuleParams]\nModuleStyle=Embedded\n[ModuleId]\nVendor=Quovix\n");
  Write(kSystemModulesFolder, "empty.ini", "");
  Write(kSystemModulesFolder, "binary.ini", std::string("\x00\x01\xff\xfe[[[\x00=\n", 10));
  Write(kSystemModulesFolder, "utf16.ini", std::string("\xff\xfe[\0M\0", 6));
  fs::create_directories(Folder(kSystemModulesFolder) + "/folder.ini");
  Write(kSystemModulesFolder, "other.ini", PxieModule("Quovix", "QX-3101"));

  Write(kPxisaFallbackFolder, "good.ini", PxisaChassis("Quovix", "QX-1000", true, true));
  Write(kPxisaFallbackFolder, "no-vendor.ini", "[Chassis]\nModel=QX-1001\nStarSystemTimingSetList=1\nTriggerBusList=1\n");
  Write(kPxisaFallbackFolder, "other.ini", PxisaChassis("Quovix", "QX-1002", true, true));

  for (const char* model : {"QX-3100", "QX-3101"}) {
    tStatus status = FreshStatus();
    SetStatusCode(status, 24900, "qxHalvek", "earlier", 1);
    EXPECT_NE(Find(kPxieEmbeddedController, "Quovix", model, status), nullptr) << model;
    EXPECT_EQ(status.code, 24900);
    EXPECT_STREQ(status.file, "earlier");
  }
  for (const char* model : {"QX-1000", "QX-1002"}) {
    tStatus status = FreshStatus();
    EXPECT_NE(dynamic_cast<cChassisDescIni*>(Find(kChassisStarTiming, "Quovix", model, status)), nullptr) << model;
    EXPECT_EQ(status.code, 0);
  }
}

// ---- The acceptance checks of the kinds --------------------------------------

struct tKindCase {
  const char* name;
  uint32_t kind;
  const char* folder;
  std::string text;
  bool accepted;
};
std::ostream& operator<<(std::ostream& out, const tKindCase& c) { return out << c.name; }

class KindCheck : public DescriptionDatabase, public testing::WithParamInterface<tKindCase> {};

TEST_P(KindCheck, AcceptsOnlyTheFilesOfItsKind) {
  UseBasePath();
  Write(GetParam().folder, "candidate.ini", GetParam().text);
  tStatus status = FreshStatus();
  cIniFile* found = Find(GetParam().kind, "Vendor", "Model", status);
  if (GetParam().accepted) {
    EXPECT_EQ(status.code, 0);
    EXPECT_NE(found, nullptr);
  } else {
    EXPECT_EQ(status.code, QXHALVEK_ERROR_NO_DESCRIPTION);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KindCheck,
    testing::Values(
        tKindCase{"NoUserIdTakesNo", kPxi1RemoteControllerNoUserId, kControllersFolder, Pxi1Bridge("Vendor", "Model", "No"), true},
        tKindCase{"NoUserIdRefusesYes", kPxi1RemoteControllerNoUserId, kControllersFolder, Pxi1Bridge("Vendor", "Model", "Yes"), false},
        tKindCase{"NoUserIdRefusesMissing", kPxi1RemoteControllerNoUserId, kControllersFolder, Pxi1Bridge("Vendor", "Model", nullptr), false},
        tKindCase{"UserIdTakesYes", kPxi1RemoteControllerUserId, kControllersFolder, Pxi1Bridge("Vendor", "Model", "Yes"), true},
        tKindCase{"UserIdRefusesNo", kPxi1RemoteControllerUserId, kControllersFolder, Pxi1Bridge("Vendor", "Model", "No"), false},
        tKindCase{"Pxi1ControllerRefusesABridge", kPxi1EmbeddedController, kControllersFolder, Pxi1Bridge("Vendor", "Model", "No"), false},
        tKindCase{"UpstreamPxi1", kUpstreamVexoPxi1, kUpstreamFolder, Upstream("Vendor", "Model", "PXI1"), true},
        tKindCase{"UpstreamPxi1RefusesPxie", kUpstreamVexoPxi1, kUpstreamFolder, Upstream("Vendor", "Model", "PXIe"), false},
        tKindCase{"UpstreamPxie", kUpstreamVexoPxie, kUpstreamFolder, Upstream("Vendor", "Model", "PXIe"), true},
        tKindCase{"UpstreamPxieIsCaseSensitive", kUpstreamVexoPxie, kUpstreamFolder, Upstream("Vendor", "Model", "pxie"), false},
        tKindCase{"UpstreamOther", kUpstreamVexoOther, kUpstreamFolder, Upstream("Vendor", "Model", "pxie"), true},
        tKindCase{"UpstreamOtherRefusesPxi1", kUpstreamVexoOther, kUpstreamFolder, Upstream("Vendor", "Model", "PXI1"), false},
        tKindCase{"PxieController", kPxieEmbeddedController, kSystemModulesFolder, PxieModule("Vendor", "Model"), true},
        tKindCase{"PxieControllerRefusesRemote", kPxieEmbeddedController, kSystemModulesFolder, PxieModule("Vendor", "Model", "Remote"), false},
        tKindCase{"PxieRemote", kPxieRemoteController, kSystemModulesFolder, PxieModule("Vendor", "Model", "Remote"), true},
        tKindCase{"PxieRemoteRefusesEmbedded", kPxieRemoteController, kSystemModulesFolder, PxieModule("Vendor", "Model"), false},
        tKindCase{"StarTiming", kChassisStarTiming, kPxisaFallbackFolder, PxisaChassis("Vendor", "Model", true, true), true},
        tKindCase{"StarTimingNeedsTriggerBus", kChassisStarTiming, kPxisaFallbackFolder, PxisaChassis("Vendor", "Model", true, false), false},
        tKindCase{"StarTimingRefusesNoStar", kChassisStarTiming, kPxisaFallbackFolder, PxisaChassis("Vendor", "Model", false, true), false},
        tKindCase{"NoStarTiming", kChassisNoStarTiming, kPxisaFallbackFolder, PxisaChassis("Vendor", "Model", false, true), true},
        tKindCase{"NoStarTimingRefusesStar", kChassisNoStarTiming, kPxisaFallbackFolder, PxisaChassis("Vendor", "Model", true, true), false},
        tKindCase{"ChassisDriverNeedsModel", kPxieChassisDriver, kChassisFolder, "[Chassis]\nVendor=Vendor\n", false}),
    [](const testing::TestParamInfo<tKindCase>& param) { return std::string(param.param.name); });

// ---- Folders from the registry ------------------------------------------------

struct tRegistryCase {
  const char* name;
  std::string pathLine;
  int32_t code;
};
std::ostream& operator<<(std::ostream& out, const tRegistryCase& c) { return out << c.name; }

class BasePathValue : public DescriptionDatabase, public testing::WithParamInterface<tRegistryCase> {};

TEST_P(BasePathValue, MustBeAReadableText) {
  UseRegistry(GetParam().pathLine);
  tStatus status = FreshStatus();
  Find(kPxieChassisDriver, "Quovix", "QX-1083", status);
  EXPECT_EQ(status.code, GetParam().code);
  if (status.code == QXHALVEK_ERROR_RESOURCE_MANAGER_PATH) {
    EXPECT_STREQ(status.file, kDatabaseSource);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, BasePathValue,
    testing::Values(tRegistryCase{"Missing", "\"Other\"=\"x\"", QXHALVEK_ERROR_RESOURCE_MANAGER_PATH},
                    tRegistryCase{"Number", "\"Path\"=dword:00000001", QXHALVEK_ERROR_RESOURCE_MANAGER_PATH},
                    tRegistryCase{"ExpandableText", "\"Path\"=hex(2):43,00,3a,00,5c,00,00,00",
                                  QXHALVEK_ERROR_RESOURCE_MANAGER_PATH},
                    tRegistryCase{"Binary", "\"Path\"=hex:43,3a,5c,00", QXHALVEK_ERROR_RESOURCE_MANAGER_PATH},
                    tRegistryCase{"TooLongForTheBuffer", "\"Path\"=\"" + std::string(261, 'x') + "\"",
                                  QXHALVEK_ERROR_RESOURCE_MANAGER_PATH},
                    tRegistryCase{"FitsTheBufferButNamesNoFolder", "\"Path\"=\"" + std::string(260, 'x') + "\"",
                                  QXHALVEK_ERROR_FOLDER_UNLISTABLE}),
    [](const testing::TestParamInfo<tRegistryCase>& param) { return std::string(param.param.name); });

TEST_F(DescriptionDatabase, AMissingResourceManagerKeyIsItsOwnError) {
  qxtest::UseRegistryText(registryFolder_.File("empty.reg"), "");
  tStatus status = FreshStatus();
  Find(kPxieChassisDriver, "Quovix", "QX-1083", status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_RESOURCE_MANAGER_KEY);
}

TEST_F(DescriptionDatabase, TheResourceManagerKeyIsReadInTheThirtyTwoBitView) {
  qxtest::UseRegistryText(registryFolder_.File("64.reg"),
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quovix\\QX-KESTRA\\CurrentVersion]\n\"Path\"=\"" +
                              qxtest::RegistryFolderText(base_.Path()) + "\"\n");
  tStatus status = FreshStatus();
  Find(kPxieChassisDriver, "Quovix", "QX-1083", status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_RESOURCE_MANAGER_KEY);
}

TEST_F(DescriptionDatabase, TheBasePathIsReadOnceAndKept) {
  UseBasePath();
  Write(kChassisFolder, "one.ini", ChassisDriver("Quovix", "QX-1083"));
  EXPECT_EQ(ModelOf(kPxieChassisDriver, "Quovix", "QX-1083"), "QX-1083");
  qxtest::UseRegistryText(registryFolder_.File("empty.reg"), "");
  EXPECT_EQ(ModelOf(kPxieChassisDriver, "Quovix", "QX-1083"), "QX-1083");
  cTorvelDeviceDbManager another;
  tStatus status = FreshStatus();
  cIniFile* found = nullptr;
  another.FindDescription(kPxieChassisDriver, "Quovix", "QX-1083", &found, status);
  EXPECT_EQ(status.code, 0) << "the base path belongs to the process, not to one database";
}

// "Path" keeps at most 259 characters: one of 260 (261 bytes with its
// terminator) loses its last character. A folder below such a base path is
// longer than the Windows path limit of the listing, so only POSIX can show
// that the rest is read; on Windows, FitsTheBufferButNamesNoFolder above shows
// that such a value is taken.
TEST_F(DescriptionDatabase, ALongPathIsCutTo259Characters) {
#ifdef _WIN32
  GTEST_SKIP() << "folders below a 259-character base path exceed the Windows path limit";
#endif
  std::string folder = qxtest::RegistryFolderText(base_.Path());
  const size_t length = qxtest::SystemPath(base_.Path()).size() + 1;
  ASSERT_LT(length, 250u);
  // Pad with "." folders, which resolve to the base folder, up to 259
  // characters ending in a separator; the 260th character is cut off.
  std::string padding;
  while (length + padding.size() + 2 <= 259) padding += ".\\";
  if (length + padding.size() < 259) padding.insert(0, "\\");
  ASSERT_EQ(length + padding.size(), 259u);
  for (char c : padding) folder += (c == '\\') ? "\\\\" : std::string(1, c);
  UseRegistry("\"Path\"=\"" + folder + "X\"");
  Write(kChassisFolder, "one.ini", ChassisDriver("Quovix", "QX-1083"));
  EXPECT_EQ(ModelOf(kPxieChassisDriver, "Quovix", "QX-1083"), "QX-1083");
}

TEST_F(DescriptionDatabase, ChassisKindsUseThePxisaFolderOrFallBackBelowTheBasePath) {
  const std::string pxisa = base_.Path() + "/pxisa";
  Write("pxisa", "pxisa.ini", PxisaChassis("Quovix", "QX-PXISA", true, true));
  Write(kPxisaFallbackFolder, "fallback.ini", PxisaChassis("Quovix", "QX-FALLBACK", true, true));
  const std::string base = "\"Path\"=\"" + qxtest::RegistryFolderText(base_.Path()) + "\"";
  const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\PXISA\\CurrentVersion]\n";
  const struct {
    const char* name;
    std::string pxisaKeys;
    const char* model;
  } cases[] = {
      {"value", key + "\"ChassisDescriptionFilePath\"=\"" + qxtest::RegistryFolderText(pxisa) + "\"\n", "QX-PXISA"},
      {"no key", "", "QX-FALLBACK"},
      {"no value", key + "\"Other\"=\"x\"\n", "QX-FALLBACK"},
      {"a number", key + "\"ChassisDescriptionFilePath\"=dword:00000001\n", "QX-FALLBACK"},
      {"in the 32-bit view only",
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\PXISA\\CurrentVersion]\n\"ChassisDescriptionFilePath\"=\"" +
           qxtest::RegistryFolderText(pxisa) + "\"\n",
       "QX-FALLBACK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseRegistry(base, c.pxisaKeys);
    cTorvelDeviceDbManager database;
    for (const char* model : {"QX-PXISA", "QX-FALLBACK"}) {
      tStatus status = FreshStatus();
      cIniFile* found = nullptr;
      database.FindDescription(kChassisStarTiming, "Quovix", model, &found, status);
      EXPECT_EQ(found != nullptr, std::string(model) == c.model) << model;
    }
  }
}

// ---- Arguments and the process-wide instance --------------------------------

TEST_F(DescriptionDatabase, ArgumentsAndEarlierErrors) {
  UseBasePath();
  Write(kChassisFolder, "one.ini", ChassisDriver("Quovix", "QX-1083"));
  tStatus status = FreshStatus();
  database_.FindDescription(kPxieChassisDriver, "Quovix", "QX-1083", nullptr, status);
  EXPECT_EQ(status.code, 0) << "no output: nothing to do";
  for (const auto& pair : {std::make_pair<const char*, const char*>(nullptr, "QX-1083"),
                           std::make_pair<const char*, const char*>("Quovix", nullptr)}) {
    tStatus bad = FreshStatus();
    EXPECT_EQ(Find(kPxieChassisDriver, pair.first, pair.second, bad), nullptr);
    EXPECT_EQ(bad.code, QXHALVEK_ERROR_BAD_PATH_OR_TEXT);
  }
  tStatus failed = FreshStatus();
  SetStatusCode(failed, -1, "qxHalvek", "earlier", 1);
  EXPECT_EQ(Find(kPxieChassisDriver, "Quovix", "QX-1083", failed), nullptr);
  EXPECT_EQ(failed.code, -1);
}

// Running out of memory during a rescan (listing the folder, loading, parsing
// or checking a file, keeping its record) fails that lookup with -52000 and
// is never remembered as a missing description: the next lookup scans again
// and finds every file.
TEST_F(DescriptionDatabase, AScanThatRanOutOfMemoryIsTriedAgainAtTheNextLookup) {
  UseBasePath();
  const char* const models[] = {"A-1", "B-2", "C-3"};
  bool reached = true;
  for (uint64_t nth = 1; reached; ++nth) {
    fs::remove_all(Folder(kChassisFolder));
    Write(kChassisFolder, "a.ini", ChassisDriver("Acme", "A-1"));
    cTorvelDeviceDbManager database;
    tStatus status = FreshStatus();
    cIniFile* found = nullptr;
    database.FindDescription(kPxieChassisDriver, "Acme", "A-1", &found, status);
    ASSERT_EQ(status.code, 0);
    Write(kChassisFolder, "b.ini", ChassisDriver("Acme", "B-2"));
    Write(kChassisFolder, "c.ini", ChassisDriver("Acme", "C-3"));
    Touch(kChassisFolder);

    found = nullptr;
    reached = qxtest::WithNthAllocationFailing(
        nth, [&] { database.FindDescription(kPxieChassisDriver, "Acme", "B-2", &found, status); });
    if (HoldsError(status)) {
      EXPECT_EQ(status.code, QXHALVEK_ERROR_OUT_OF_MEMORY) << "allocation " << nth << " failing";
    } else {
      EXPECT_NE(found, nullptr) << "allocation " << nth << " failing";
    }
    for (const char* model : models) {
      tStatus again = FreshStatus();
      found = nullptr;
      database.FindDescription(kPxieChassisDriver, "Acme", model, &found, again);
      EXPECT_EQ(again.code, 0) << model << " after allocation " << nth << " failed";
      EXPECT_NE(found, nullptr) << model << " after allocation " << nth << " failed";
    }
  }
}

// The first lookup of the process reads the base folder from the registry:
// running out of memory there, or anywhere before the record is found, is
// -52000 and never "no key", "bad path value" or "folder not listable".
TEST_F(DescriptionDatabase, RunningOutOfMemoryBeforeTheFirstScanIsOutOfMemory) {
  UseBasePath();
  Write(kChassisFolder, "a.ini", ChassisDriver("Acme", "A-1"));
  tStatus status = FreshStatus();
  cIniFile* found = nullptr;
  for (uint64_t nth = 1; nth < 100000; ++nth) {
    status = FreshStatus();
    const bool reached = qxtest::WithNthAllocationFailing(
        nth, [&] { database_.FindDescription(kPxieChassisDriver, "Acme", "A-1", &found, status); });
    if (!HoldsError(status)) break;
    EXPECT_EQ(status.code, QXHALVEK_ERROR_OUT_OF_MEMORY) << "allocation " << nth << " failing";
    EXPECT_TRUE(reached) << "allocation " << nth;
  }
  EXPECT_EQ(status.code, 0);
  EXPECT_NE(found, nullptr);
}

TEST(DescriptionDatabaseInstance, ExistsWhileTheLibraryIsAttached) {
  tStatus status = FreshStatus();
  cTorvelDeviceDbManager* database = nullptr;
  cTorvelDeviceDbManager::GetInstance(&database, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_NE(database, nullptr);
  cTorvelDeviceDbManager::GetInstance(nullptr, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_BAD_PATH_OR_TEXT);

  cTorvelDeviceDbManager::DestroyInstance();
  tStatus afterDetach = FreshStatus();
  cTorvelDeviceDbManager* none = nullptr;
  cTorvelDeviceDbManager::GetInstance(&none, afterDetach);
  EXPECT_EQ(afterDetach.code, QXHALVEK_ERROR_NO_DATABASE);
  EXPECT_EQ(none, nullptr);
  tStatus attach = FreshStatus();
  cTorvelDeviceDbManager::CreateInstance(attach);
  EXPECT_EQ(attach.code, 0);
}

}  // namespace
}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
