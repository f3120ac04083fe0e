// The INI file object with each allocation of a load failing in turn. Every
// failure carries the object's own code, so that its callers tell a parser
// that could not be made from a file that did not load and from a lookup that
// failed; and the object says when a failed load ran out of memory, which
// those codes alone do not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "pxidrivertools/inifile/cIniFile.h"
#include "qxhalvek.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/TestEnvironment.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {

using testing::AnyOf;

TEST(IniFileOutOfMemory, EveryFailureCarriesTheIniFileObjectsCode) {
  qxtest::TemporaryFolder folder;
  // Longer than a short value, with escapes to resolve.
  const std::string raw = std::string(150, 'a') + "\\t" + std::string(150, 'b') + "\\\\";
  const std::string resolved = std::string(150, 'a') + "\t" + std::string(150, 'b') + "\\";
  const std::string path = folder.File("escaped-value-in-a-folder-whose-path-is-not-short.ini");
  qxtest::WriteTextFile(path, "[Section]\r\nNumber=7\r\nEscaped=" + raw + "\r\n");

  std::set<int32_t> loadCodes;
  bool reached = true;
  for (uint64_t nth = 1; reached; ++nth) {
    cIniFile ini;
    tStatus status = FreshStatus();
    reached = qxtest::WithNthAllocationFailing(nth, [&] { ini.Load(path.c_str(), 0, status); });
    if (HoldsError(status)) {
      EXPECT_THAT(status.code, AnyOf(QXHALVEK_ERROR_OUT_OF_MEMORY, QXHALVEK_ERROR_INI_PARSER_CREATE,
                                     QXHALVEK_ERROR_FILE_UNREADABLE))
          << "allocation " << nth;
      EXPECT_TRUE(ini.LoadRanOutOfMemory()) << "allocation " << nth;
      loadCodes.insert(status.code);
      continue;
    }
    EXPECT_FALSE(ini.LoadRanOutOfMemory()) << "allocation " << nth;
    tStatus read = FreshStatus();
    std::string value;
    ini.GetString("Section", "Escaped", value, read);
    if (HoldsError(read)) {
      EXPECT_EQ(read.code, QXHALVEK_ERROR_BAD_VALUE) << "allocation " << nth;
    } else {
      EXPECT_EQ(value, resolved) << "allocation " << nth;
    }
    int32_t number = 0;
    ini.GetInt("Section", "Number", &number, read);
    EXPECT_EQ(number, HoldsError(read) ? 0 : 7) << "allocation " << nth;
  }
  // The path's copy, the parser and the file's text each ran out once.
  EXPECT_EQ(loadCodes, (std::set<int32_t>{QXHALVEK_ERROR_OUT_OF_MEMORY, QXHALVEK_ERROR_INI_PARSER_CREATE,
                                          QXHALVEK_ERROR_FILE_UNREADABLE}));
}

TEST(IniFileOutOfMemory, AFileThatCannotBeReadDidNotRunOutOfMemory) {
  qxtest::TemporaryFolder folder;
  cIniFile ini;
  tStatus status = FreshStatus();
  ini.Load(folder.File("absent.ini").c_str(), 0, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_FILE_UNREADABLE);
  EXPECT_FALSE(ini.LoadRanOutOfMemory());
}

}  // namespace
}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
