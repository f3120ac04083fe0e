#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "pxidrivertools/StatusChainedAllocators.h"

namespace nQXHALVEK100 {
namespace {

void Store(tStatus& status, int32_t code, const char* file = "f", uint32_t line = 1) {
  SetStatusCode(status, code, "qxHalvek", file, line);
}

struct tStoreRuleCase {
  int32_t held;
  int32_t offered;
  int32_t expected;
};

class StoreRule : public testing::TestWithParam<tStoreRuleCase> {};

TEST_P(StoreRule, FirstErrorStaysAndAnErrorReplacesAWarning) {
  tStatus status = FreshStatus();
  if (GetParam().held != 0) Store(status, GetParam().held, "first", 10);
  const bool stored = SetStatusCode(status, GetParam().offered, "qxHalvek", "second", 20);
  EXPECT_EQ(status.code, GetParam().expected);
  EXPECT_EQ(stored, GetParam().expected != GetParam().held);
  if (stored) {
    EXPECT_STREQ(status.file, "second");
    EXPECT_EQ(status.line, 20u);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StoreRule,
                         testing::Values(tStoreRuleCase{0, 0, 0}, tStoreRuleCase{0, 5, 5}, tStoreRuleCase{0, -5, -5},
                                         tStoreRuleCase{5, 0, 5}, tStoreRuleCase{5, 7, 5}, tStoreRuleCase{5, -5, -5},
                                         tStoreRuleCase{-5, 0, -5}, tStoreRuleCase{-5, 7, -5},
                                         tStoreRuleCase{-5, -7, -5}));

TEST(Status, FreshRecordIsFullSizeAndClear) {
  const tStatus status = FreshStatus();
  EXPECT_EQ(status.size, 208u);
  EXPECT_EQ(sizeof(tStatus), 208u);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(status.component[0], '\0');
  EXPECT_EQ(status.file[0], '\0');
  EXPECT_EQ(status.line, 0u);
}

TEST(Status, TextsLongerThanTheirFieldsAreCutAndTerminated) {
  tStatus status = FreshStatus();
  const std::string longFile(150, 'x');
  SetStatusCode(status, -1, "0123456789", longFile.c_str(), 3);
  EXPECT_STREQ(status.component, "012345678");
  EXPECT_EQ(std::string(status.file), std::string(100, 'x'));
}

TEST(Status, StoringZeroeesTheFirstEightExtensionBytesOnly) {
  tStatus status = FreshStatus();
  std::memset(status.extension, 0xAB, sizeof status.extension);
  Store(status, -1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(status.extension[i], 0) << i;
  EXPECT_EQ(status.extension[8], 0xAB);
}

TEST(Status, ShortRecordReceivesCodesButItsTextsAreNeverTouched) {
  tStatus status = FreshStatus();
  std::memset(&status, 0x5A, sizeof status);
  status.size = 8;
  status.code = 0;
  Store(status, QXHALVEK_ERROR_INVALID_ARGUMENT, "file", 9);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(static_cast<unsigned char>(status.component[0]), 0x5A);
  ClearStatus(status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(static_cast<unsigned char>(status.file[0]), 0x5A);
}

TEST(Status, MergeCopiesCodeTextsAndExtension) {
  tStatus source = FreshStatus();
  Store(source, QXHALVEK_ERROR_FILE_UNREADABLE, "pxidrivertools\\inifile\\cIniFile", 77);
  source.extension[20] = 9;
  tStatus destination = FreshStatus();
  Store(destination, 24900);
  EXPECT_TRUE(MergeStatus(destination, source));
  EXPECT_EQ(destination.code, QXHALVEK_ERROR_FILE_UNREADABLE);
  EXPECT_STREQ(destination.file, "pxidrivertools\\inifile\\cIniFile");
  EXPECT_EQ(destination.line, 77u);
  EXPECT_EQ(destination.extension[20], 9);
}

TEST(Status, MergeOfAClearSourceLeavesAWarning) {
  tStatus destination = FreshStatus();
  Store(destination, QXHALVEK_WARNING_NO_FILE_OR_FOLDER_TIME);
  EXPECT_FALSE(MergeStatus(destination, FreshStatus()));
  EXPECT_EQ(destination.code, QXHALVEK_WARNING_NO_FILE_OR_FOLDER_TIME);
}

TEST(Status, MergeFromAShortSourceStoresEmptyTexts) {
  tStatus source = FreshStatus();
  source.size = 8;
  source.code = QXHALVEK_ERROR_INVALID_PARAMETER;
  tStatus destination = FreshStatus();
  EXPECT_TRUE(MergeStatus(destination, source));
  EXPECT_EQ(destination.code, QXHALVEK_ERROR_INVALID_PARAMETER);
  EXPECT_STREQ(destination.component, "");
  EXPECT_STREQ(destination.file, "");
  EXPECT_EQ(destination.line, 0u);
}

TEST(Status, ClearStatusIsTheOnlyWayBackToSuccess) {
  tStatus status = FreshStatus();
  Store(status, -1);
  Store(status, 0);
  EXPECT_EQ(status.code, -1);
  ClearStatus(status);
  EXPECT_EQ(status.code, 0);
  EXPECT_STREQ(status.file, "");
  EXPECT_EQ(status.line, 0u);
}

// A constructor, or the copy of an argument, that throws leaves no memory
// behind (LeakSanitizer reports it in the sanitizer build) and the exception
// reaches the caller.
struct tThrowingObject {
  explicit tThrowingObject(int) { throw std::bad_alloc(); }
  tThrowingObject(int, tStatus&) { throw std::bad_alloc(); }
  char payload[88];
};

TEST(Status, AnObjectWhoseConstructionThrowsIsFreed) {
  tStatus status = FreshStatus();
  EXPECT_THROW(NewObjectWithStatusNoArgs<tThrowingObject>(status, 1), std::bad_alloc);
  EXPECT_THROW(NewObjectWithStatus<tThrowingObject>(status, 1), std::bad_alloc);
  EXPECT_EQ(status.code, 0);
}

TEST(Status, NewWithStatusAllocatesNothingOnAnError) {
  tStatus status = FreshStatus();
  Store(status, -7);
  EXPECT_EQ(NewWithStatus(16, status), nullptr);
  EXPECT_EQ(status.code, -7);
}

TEST(Status, NewWithStatusReplacesAWarningWhenMemoryRunsOut) {
  tStatus status = FreshStatus();
  Store(status, 24900);
  EXPECT_EQ(NewWithStatus(SIZE_MAX / 2, status), nullptr);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_OUT_OF_MEMORY);
  EXPECT_STREQ(status.file, "pxidrivertools\\StatusChainedAllocators");
  EXPECT_STREQ(status.component, "qxHalvek");
}

}  // namespace
}  // namespace nQXHALVEK100
