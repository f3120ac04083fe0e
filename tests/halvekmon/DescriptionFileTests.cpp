// A part whose hardware description cannot be found: the library's answer,
// "no hardware description for this vendor and model", comes with the
// vendor and model it looked for, and with what a description file that
// cannot be read amounts to, since the library passes over such a file
// without a word.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestRegistry.h"

namespace qxtest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr char kSaid[] =
    "no hardware description for this vendor and model (-313331): vendor Quovix, model PXIe-1092; a description "
    "file that cannot be read counts as none";

// The demo system, whose PXIChassis1 is described by PXIe-1092.ini; here
// that name is a folder, which no one can read as a file.
TEST(DescriptionFile, ThatCannotBeReadIsSaidWithTheVendorAndModelLookedFor) {
  TemporaryFolder folder;
  const std::string descriptions = folder.File("descriptions");
  fs::copy(FixturePath("../../sim/demo/descriptions"), descriptions, fs::copy_options::recursive);
  const std::string chassis = descriptions + "/PXIe Chassis/PXIe-1092.ini";
  fs::remove(chassis);
  fs::create_directory(chassis);
  UseRegistryText(folder.File("demo.reg"), ResourceManagerKeyText(descriptions));
  SimulatedSystem system(ReadWholeFile(FixturePath("../../sim/demo/system.json")));

  const tToolRun table = RunHalvekmon({"PXIChassis1"});
  EXPECT_EQ(table.exitStatus, 3);
  EXPECT_THAT(table.out, HasSubstr(std::string("PXIChassis1\nCannot open: ") + kSaid + "\n"));
  const tToolRun check = RunHalvekmon({"PXIChassis1", "--check"});
  EXPECT_THAT(check.out, HasSubstr(std::string("PXIChassis1 cannot open: ") + kSaid));
}

}  // namespace
}  // namespace qxtest
