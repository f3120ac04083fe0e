// A part whose hardware description cannot be found: the library's answer,
// "no hardware description for this vendor and model", comes with the
// vendor and model it looked for. The library passes over a description
// file that it cannot read without a word; halvekmon looks in the same
// folders and names each such file with what is wrong with it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "qxkavo/quarks/osFileOpen.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestRegistry.h"

namespace qxtest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kNoDescription[] = "no hardware description for this vendor and model (-313331): ";
constexpr char kChassisIdentity[] = "vendor Quovix, model PXIe-1092";
constexpr char kCountsAsNone[] = "a description file that cannot be read counts as none";

// The largest file the library reads, in MiB, as a message gives it.
const std::string kLimitText = std::to_string(nQXHALVEK100::nQXKAVO000::kOsLargestReadableFile >> 20) + " MiB";

// A path as the system shows it: with "\" on Windows.
std::string Shown(const std::string& path) {
#ifdef _WIN32
  return SystemPath(path);
#else
  return path;
#endif
}

// Puts a folder where the file `path` was.
void MakeFolder(const std::string& path) {
  fs::remove(path);
  fs::create_directory(path);
}

// The demo system with a copy of its descriptions, which a test may spoil
// before it runs halvekmon.
class DemoDescriptions : public ::testing::Test {
 protected:
  DemoDescriptions() : descriptions_(folder_.File("descriptions")) {
    fs::copy(FixturePath("../../sim/demo/descriptions"), descriptions_, fs::copy_options::recursive);
    UseRegistryText(folder_.File("demo.reg"), ResourceManagerKeyText(descriptions_));
  }

  std::string Folder(const std::string& name) const { return folder_.File(name); }
  const std::string& Descriptions() const { return descriptions_; }

  std::string Chassis(const std::string& name) const { return descriptions_ + "/PXIe Chassis/" + name; }
  std::string Modules(const std::string& name) const { return descriptions_ + "/PXIe System Modules/" + name; }

  // What halvekmon says of `part` in the table and in plugin mode.
  static void ExpectSaid(const std::string& part, const std::string& said) {
    const tToolRun table = RunHalvekmon({part});
    EXPECT_EQ(table.exitStatus, 3);
    EXPECT_THAT(table.out, HasSubstr(part + "\nCannot open: " + said + "\n"));
    const tToolRun check = RunHalvekmon({part, "--check"});
    EXPECT_THAT(check.out, HasSubstr(part + " cannot open: " + said));
  }

 private:
  TemporaryFolder folder_;
  std::string descriptions_;
  SimulatedSystem system_{ReadWholeFile(FixturePath("../../sim/demo/system.json"))};
};

struct tUnreadableCase {
  const char* name;
  void (*make)(const std::string& path);  // makes the file at path unreadable
  const char* what;                       // what the message says of it
  bool needsNonRoot;                      // root reads it all the same
};

void PrintTo(const tUnreadableCase& unreadable, std::ostream* out) { *out << unreadable.name; }

const tUnreadableCase kUnreadableCases[] = {
    {"AFolder", MakeFolder, "it is a folder", false},
    {"Oversized",
     [](const std::string& path) { fs::resize_file(path, nQXHALVEK100::nQXKAVO000::kOsLargestReadableFile + 1); },
     nullptr, false},
#ifndef _WIN32
    {"NamedPipe",
     [](const std::string& path) {
       fs::remove(path);
       ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
     },
     "it is a named pipe", false},
    {"WithoutReadPermission", [](const std::string& path) { fs::permissions(path, fs::perms::none); },
     "it cannot be opened: Permission denied", true},
#endif
};

class UnreadableDescription : public DemoDescriptions, public ::testing::WithParamInterface<tUnreadableCase> {};

TEST_P(UnreadableDescription, IsNamedWithWhatIsWrong) {
#ifndef _WIN32
  if (GetParam().needsNonRoot && geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its mode";
#endif
  const std::string file = Chassis("PXIe-1092.ini");
  GetParam().make(file);
  const std::string what = GetParam().what != nullptr ? GetParam().what : "it is larger than " + kLimitText;
  ExpectSaid("PXIChassis1", kNoDescription + std::string(kChassisIdentity) + "; the description file " +
                                Shown(file) + " cannot be read (" + what + ")");
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableDescription, ::testing::ValuesIn(kUnreadableCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The controller's descriptions are in folders of their own.
TEST_F(DemoDescriptions, OfTheControllerIsNamedInItsFolder) {
  const std::string file = Modules("PXIe-7710.ini");
  MakeFolder(file);
  ExpectSaid("LOCALHOST", kNoDescription + std::string("vendor Quovix, model PXIe-7710; the description file ") +
                              Shown(file) + " cannot be read (it is a folder)");
}

// The folders come from the registry as the library reads it: key and value
// names in any letter case, a later value in place of an earlier one.
TEST_F(DemoDescriptions, AreFoundThroughTheRegistryAsTheLibraryReadsIt) {
  const std::string file = Chassis("PXIe-1092.ini");
  MakeFolder(file);
  UseRegistryText(Folder("again.reg"),
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quovix\\QX-KESTRA\\CurrentVersion]\n"
                  "\"Path\"=\"" + RegistryFolderText(Folder("elsewhere")) + "\"\n\n"
                  "[HKEY_LOCAL_MACHINE\\software\\wow6432node\\quovix\\qx-kestra\\currentversion]\n"
                  "\"PATH\"=\"" + RegistryFolderText(Descriptions()) + "\"\n");
  ExpectSaid("PXIChassis1", kNoDescription + std::string(kChassisIdentity) + "; the description file " + Shown(file) +
                                " cannot be read (it is a folder)");
}

#ifndef _WIN32
// regedit writes its exports in UTF-16LE after a byte-order mark. `text` is
// UTF-8 in its one- and two-byte forms only, which is all this test needs.
std::string Utf16LeExport(const std::string& text) {
  std::string bytes = "\xFF\xFE";
  for (size_t at = 0; at < text.size(); ++at) {
    unsigned value = static_cast<unsigned char>(text[at]);
    if (value >= 0xC0 && at + 1 < text.size()) value = ((value & 0x1F) << 6) | (text[++at] & 0x3F);
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
  }
  return bytes;
}

// The library's registry file on Linux is often such an export; the folders
// come from it all the same, characters beyond ASCII included (in a value
// that a later one replaces, so that the message stays plain ASCII).
TEST_F(DemoDescriptions, AreFoundThroughARegistryExportInUtf16) {
  const std::string file = Chassis("PXIe-1092.ini");
  MakeFolder(file);
  const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quovix\\QX-KESTRA\\CurrentVersion]\r\n";
  const std::string registry = Folder("utf16.reg");
  std::ofstream(registry, std::ios::binary)
      << Utf16LeExport("Windows Registry Editor Version 5.00\r\n\r\n" + key + "\"Path\"=\"" +
                       RegistryFolderText(Folder("Beschreibungen-\xC3\xBC")) + "\"\r\n" + key + "\"Path\"=\"" +
                       RegistryFolderText(Descriptions()) + "\"\r\n");
  UseRegistry(registry);
  ExpectSaid("PXIChassis1", kNoDescription + std::string(kChassisIdentity) + "; the description file " + Shown(file) +
                                " cannot be read (it is a folder)");
}

// A lone surrogate in such an export is read as U+FFFD, as the library
// reads it, and spoils nothing else in the file.
TEST_F(DemoDescriptions, AreFoundThroughARegistryExportWithALoneSurrogate) {
  const std::string file = Chassis("PXIe-1092.ini");
  MakeFolder(file);
  const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quovix\\QX-KESTRA\\CurrentVersion]\r\n";
  const std::string loneHighSurrogate("\x00\xD8", 2);
  const std::string registry = Folder("surrogate.reg");
  std::ofstream(registry, std::ios::binary)
      << Utf16LeExport("Windows Registry Editor Version 5.00\r\n\r\n" + key + "\"Path\"=\"/x")
      << loneHighSurrogate
      << Utf16LeExport("\"\r\n" + key + "\"Path\"=\"" + RegistryFolderText(Descriptions()) + "\"\r\n").substr(2);
  UseRegistry(registry);
  ExpectSaid("PXIChassis1", kNoDescription + std::string(kChassisIdentity) + "; the description file " + Shown(file) +
                                " cannot be read (it is a folder)");
}
#endif

// However many files cannot be read, the message names a few, by the order
// of their names, and counts the rest; a file that is not a description
// (README.txt) is none of them.
TEST_F(DemoDescriptions, ManyAreNamedAFewAndCounted) {
  for (const char* name : {"PXIe-1092.ini", "a.ini", "b.ini", "c.INI", "d.ini", "README.txt"}) {
    MakeFolder(Chassis(name));
  }
  const auto named = [&](const char* name) {
    return "the description file " + Shown(Chassis(name)) + " cannot be read (it is a folder); ";
  };
  const tToolRun table = RunHalvekmon({"PXIChassis1"});
  EXPECT_THAT(table.out, HasSubstr(kChassisIdentity + std::string("; ") + named("PXIe-1092.ini") + named("a.ini") +
                                   named("b.ini") + "and 2 more description files cannot be read\n"));
}

// Without such a file the message is as before: the file is simply missing.
TEST_F(DemoDescriptions, ThatIsMissingKeepsTheSentence) {
  fs::remove(Chassis("PXIe-1092.ini"));
  ExpectSaid("PXIChassis1", kNoDescription + std::string(kChassisIdentity) + "; " + kCountsAsNone);
}

// A good system says nothing of description files.
TEST_F(DemoDescriptions, OfAGoodSystemAreNotSpokenOf) {
  const tToolRun all = RunHalvekmon({});
  EXPECT_THAT(all.out, HasSubstr("PXIChassis1\nKind:"));
  EXPECT_THAT(all.out, Not(HasSubstr("description")));
}

}  // namespace
}  // namespace qxtest
