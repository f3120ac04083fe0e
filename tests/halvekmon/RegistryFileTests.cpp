// On Linux the library's registry is a file, QXHALVEK_REGISTRY or
// /etc/qxhalvek/registry.reg. A part whose open fails for want of the
// registry's keys says which file was read and, when that file is missing,
// unreadable or no registry export, what is wrong with it, in every mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "qxkavo/quarks/osFileOpen.h"
#include "tests/halvekmon/SteadyModel.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

#ifndef _WIN32
// PXIChassis2 is a chassis whose description the library finds through the
// registry; the steady model has the chassis but the test gives no registry.
constexpr char kChassis[] = "PXIChassis2";
constexpr char kKeyMissing[] = "resource manager key missing in the registry (-313329)";

struct tRegistryCase {
  const char* name;
  void (*make)(const std::string& path);  // nullptr: no file at all
  const char* what;                       // what the message says of the file
};

const tRegistryCase kRegistryCases[] = {
    {"Missing", nullptr, "does not exist"},
    {"Empty", [](const std::string& path) { WriteTextFile(path, ""); }, "is empty"},
    {"NotAnExport",
     [](const std::string& path) { WriteTextFile(path, "root:x:0:0:root:/root:/bin/bash\n"); },
     "is not a registry export (its first line is neither \"Windows Registry Editor Version 5.00\" nor "
     "\"REGEDIT4\")"},
    {"AFolder", [](const std::string& path) { std::filesystem::create_directory(path); }, "is a folder, not a file"},
    // A good export with the key, made too large for the library, which
    // then reads it as an empty registry.
    {"LargerThanTheLibraryReads",
     [](const std::string& path) {
       WriteTextFile(path, "Windows Registry Editor Version 5.00\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quovix\\QX-KESTRA\\CurrentVersion]\r\n"
                           "\"Path\"=\"/nowhere/\"\r\n");
       std::filesystem::resize_file(path, nQXHALVEK100::nQXKAVO000::kOsLargestReadableFile + 1);
     },
     "is larger than the 8 MiB the library reads"},
    {"WithoutTheKey",
     [](const std::string& path) {
       WriteTextFile(path, "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n");
     },
     "lacks it"},
};

void PrintTo(const tRegistryCase& registryCase, std::ostream* out) { *out << registryCase.name; }

class NamedRegistryFileTest : public ::testing::TestWithParam<tRegistryCase> {};

TEST_P(NamedRegistryFileTest, IsNamedWithWhatIsWrongInEveryMode) {
  SimulatedSystem system(SteadyModel().dump());
  TemporaryFolder folder;
  const std::string path = folder.File("registry.reg");
  if (GetParam().make != nullptr) GetParam().make(path);
  SetEnvironment("QXHALVEK_REGISTRY", path);
  const std::string said = kKeyMissing + std::string(": the registry file ") + path +
                           " (from QXHALVEK_REGISTRY) " + GetParam().what;

  const tToolRun table = RunHalvekmon({kChassis});
  EXPECT_EQ(table.exitStatus, 3);
  EXPECT_THAT(table.out, HasSubstr(std::string(kChassis) + "\nCannot open: " + said + "\n"));
  EXPECT_THAT(table.err, HasSubstr("halvekmon: " + std::string(kChassis) + ": " + said + "\n"));
  const json document = json::parse(RunHalvekmon({kChassis, "--format", "json"}).out);
  EXPECT_EQ(document.at("parts").at(0).at("text"), said);
  const tToolRun check = RunHalvekmon({kChassis, "--check"});
  EXPECT_EQ(check.exitStatus, 3);
  EXPECT_THAT(check.out, HasSubstr(std::string(kChassis) + " cannot open: " + said));
  const tToolRun set = RunHalvekmon({"--set", kChassis, "fan", "1", "percent", "50"});
  EXPECT_EQ(set.exitStatus, 3);
  EXPECT_THAT(set.err, HasSubstr("halvekmon: " + std::string(kChassis) + ": " + said + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Files, NamedRegistryFileTest, ::testing::ValuesIn(kRegistryCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(NamedRegistryFile, TheDefaultIsNamedAsTheDefault) {
  SimulatedSystem system(SteadyModel().dump());
  SetEnvironment("QXHALVEK_REGISTRY", "");
  if (std::filesystem::exists("/etc/qxhalvek/registry.reg")) GTEST_SKIP() << "this machine has a registry file";
  const tToolRun run = RunHalvekmon({kChassis});
  EXPECT_THAT(run.out, HasSubstr(": the registry file /etc/qxhalvek/registry.reg (the default, QXHALVEK_REGISTRY "
                                 "unset) does not exist\n"));
}
#else
TEST(NamedRegistryFile, IsNamedWithWhatIsWrongInEveryMode) {
  GTEST_SKIP() << "on Windows the library reads the system's own registry, not a file";
}
#endif

}  // namespace
}  // namespace qxtest
