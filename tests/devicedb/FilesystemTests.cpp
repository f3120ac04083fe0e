// Folder listing by pattern and last-write times.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "pxidrivertools/winlap/Filesystem.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFileTimes.h"
#include "tests/support/TestRegistry.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {
namespace fs = std::filesystem;

constexpr char kFilesystemSource[] = "pxidrivertools\\winlap\\Filesystem";

class Listing : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.ini", "B.INI", "e.Ini", "c.txt", "d.ini.bak"}) qxtest::WriteTextFile(folder_.File(name), "x");
    fs::create_directory(folder_.File("sub.ini"));
  }

  // The folder in the system's form with one trailing "\".
  std::string Folder() const { return qxtest::SystemPath(folder_.Path()) + "\\"; }

  std::vector<std::string> Paths(std::initializer_list<const char*> names) const {
    std::vector<std::string> paths;
    for (const char* name : names) paths.push_back(Folder() + name);
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  qxtest::TemporaryFolder folder_;
};

struct tPatternCase {
  const char* pattern;
  std::vector<const char*> names;
};
std::ostream& operator<<(std::ostream& out, const tPatternCase& c) { return out << c.pattern; }

class ListingPattern : public Listing, public testing::WithParamInterface<tPatternCase> {};

TEST_P(ListingPattern, FindsTheMatchingEntriesInAnyLetterCase) {
  std::vector<std::string> paths;
  tStatus status = FreshStatus();
  ListFiles((Folder() + GetParam().pattern).c_str(), paths, status);
  EXPECT_EQ(status.code, 0);
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> expected;
  for (const char* name : GetParam().names) expected.push_back(Folder() + name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(paths, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, ListingPattern,
    testing::Values(tPatternCase{"*.ini", {"a.ini", "B.INI", "e.Ini", "sub.ini"}},
                    tPatternCase{"?.ini", {"a.ini", "B.INI", "e.Ini"}},
                    tPatternCase{"A.INI", {"a.ini"}},
                    tPatternCase{"*b*", {"B.INI", "d.ini.bak", "sub.ini"}},
                    tPatternCase{"*I*", {"a.ini", "B.INI", "e.Ini", "d.ini.bak", "sub.ini"}},
                    tPatternCase{"d.*.bak", {"d.ini.bak"}}));

TEST_F(Listing, AppendsToWhatTheListAlreadyHolds) {
  std::vector<std::string> paths = {"earlier"};
  tStatus status = FreshStatus();
  ListFiles((Folder() + "c.txt").c_str(), paths, status);
  EXPECT_EQ(paths, (std::vector<std::string>{"earlier", Folder() + "c.txt"}));
}

TEST_F(Listing, NothingMatchingIsAWarningThatReplacesNoEarlierWarning) {
  std::vector<std::string> paths;
  tStatus status = FreshStatus();
  ListFiles((Folder() + "*.xml").c_str(), paths, status);
  EXPECT_EQ(status.code, QXHALVEK_WARNING_NO_FILE_OR_FOLDER_TIME);
  EXPECT_STREQ(status.file, kFilesystemSource);
  EXPECT_TRUE(paths.empty());

  tStatus warned = FreshStatus();
  SetStatusCode(warned, 24900, "qxHalvek", "earlier", 7);
  ListFiles((Folder() + "*.xml").c_str(), paths, warned);
  EXPECT_EQ(warned.code, 24900);
  EXPECT_STREQ(warned.file, "earlier");
}

TEST_F(Listing, AMissingFolderCannotBeListed) {
  std::vector<std::string> paths = {"kept"};
  tStatus status = FreshStatus();
  ListFiles((Folder() + "missing\\*.ini").c_str(), paths, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_FOLDER_UNLISTABLE);
  EXPECT_STREQ(status.file, kFilesystemSource);
  EXPECT_EQ(paths, std::vector<std::string>{"kept"});

  tStatus warned = FreshStatus();
  SetStatusCode(warned, 313300, "qxHalvek", "earlier", 7);
  ListFiles((Folder() + "missing\\*.ini").c_str(), paths, warned);
  EXPECT_EQ(warned.code, QXHALVEK_ERROR_FOLDER_UNLISTABLE);
}

TEST_F(Listing, NullOrEmptyPatternsAndEarlierErrors) {
  std::vector<std::string> paths;
  for (const char* pattern : {static_cast<const char*>(nullptr), ""}) {
    tStatus status = FreshStatus();
    ListFiles(pattern, paths, status);
    EXPECT_EQ(status.code, QXHALVEK_ERROR_EMPTY_PATTERN);
  }
  tStatus failed = FreshStatus();
  SetStatusCode(failed, -1, "qxHalvek", "earlier", 7);
  ListFiles((Folder() + "*.ini").c_str(), paths, failed);
  EXPECT_EQ(failed.code, -1);
  EXPECT_TRUE(paths.empty());
}

// ---- Last-write times -------------------------------------------------------

TEST_F(Listing, FolderAndFileTimesFollowTheirModificationTime) {
  for (const std::string& path : {folder_.Path(), folder_.File("a.ini")}) {
    SCOPED_TRACE(path);
    uint64_t before = 0;
    tStatus status = FreshStatus();
    GetLastWriteTime(qxtest::SystemPath(path).c_str(), &before, status);
    ASSERT_EQ(status.code, 0);
    qxtest::ShiftLastWriteTime(path, 90);
    uint64_t after = 0;
    GetLastWriteTime(qxtest::SystemPath(path).c_str(), &after, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(after - before, 90u * 10000000u);
  }
}

#ifndef _WIN32
TEST_F(Listing, TimesCountHundredNanosecondsSince1601) {
  const timespec times[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder_.Path().c_str(), times, 0), 0);
  uint64_t fileTime = 0;
  tStatus status = FreshStatus();
  GetLastWriteTime(folder_.Path().c_str(), &fileTime, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(fileTime, (1000000000ull + 11644473600ull) * 10000000ull + 1234567ull);
}
#endif

TEST_F(Listing, AMissingPathCannotBeOpenedAndLeavesTheTime) {
  uint64_t fileTime = 42;
  tStatus status = FreshStatus();
  GetLastWriteTime((Folder() + "missing").c_str(), &fileTime, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_FILE_UNREADABLE);
  EXPECT_STREQ(status.file, kFilesystemSource);
  EXPECT_EQ(fileTime, 42u);
}

TEST_F(Listing, TimeArgumentsMustBeGiven) {
  uint64_t fileTime = 42;
  const std::string folder = Folder();
  const struct {
    const char* path;
    uint64_t* out;
  } cases[] = {{nullptr, &fileTime}, {"", &fileTime}, {folder.c_str(), nullptr}};
  for (const auto& c : cases) {
    tStatus status = FreshStatus();
    GetLastWriteTime(c.path, c.out, status);
    EXPECT_EQ(status.code, QXHALVEK_ERROR_BAD_PATH_OR_TEXT);
  }
  EXPECT_EQ(fileTime, 42u);
}

}  // namespace
}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
