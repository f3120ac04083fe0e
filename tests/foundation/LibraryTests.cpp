// Library loading, text conversion and the trace facility.
#include <gtest/gtest.h>

#include <string>

#include "pxidrivertools/StringUtil.h"
#include "qxkavo/quarks/library.h"
#include "qxkavo/quarks/trace.h"

namespace nQXHALVEK100 {
namespace {
using nQXKAVO000::CloseLibrary;
using nQXKAVO000::GetLibrarySymbol;
using nQXKAVO000::OpenLibrary;
using nQXKAVO000::tLibrary;

constexpr char kTestLibrary[] = "qxtestlib.dll";  // "qxtestlib.so" on Linux

TEST(LibraryLoading, OpensResolvesAndClosesOnce) {
  tLibrary library = {};
  tStatus status = FreshStatus();
  OpenLibrary(kTestLibrary, &library, status);
  ASSERT_EQ(status.code, 0);
  EXPECT_TRUE(library.loaded);
  auto answer = reinterpret_cast<int (*)()>(GetLibrarySymbol(&library, "qxtest_answer", status));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  CloseLibrary(&library, status);
  EXPECT_FALSE(library.loaded);
  CloseLibrary(&library, status);  // a second close does nothing
  EXPECT_EQ(status.code, 0);
}

TEST(LibraryLoading, WideNameLoadsToo) {
  tLibrary library = {};
  tStatus status = FreshStatus();
  OpenLibrary(L"qxtestlib.dll", &library, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(library.loaded);
  nQXKAVO000::ReleaseLibrary(&library);
  EXPECT_FALSE(library.loaded);
}

TEST(LibraryLoading, AMissingLibraryFailsAndLaterLookupsReturnNullWithoutASecondRecord) {
  tLibrary library = {};
  tStatus status = FreshStatus();
  OpenLibrary("qxnosuchlibrary.dll", &library, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INVALID_PARAMETER);
  EXPECT_STREQ(status.file, "qxkavo/quarks/library");
  EXPECT_FALSE(library.loaded);
  const uint32_t line = status.line;
  EXPECT_EQ(GetLibrarySymbol(&library, "qxtest_answer", status), nullptr);
  EXPECT_EQ(status.line, line);
}

TEST(LibraryLoading, AMissingSymbolStopsEveryLaterLookupOfTheSamePass) {
  tLibrary library = {};
  tStatus status = FreshStatus();
  OpenLibrary(kTestLibrary, &library, status);
  EXPECT_EQ(GetLibrarySymbol(&library, "qxtest_absent", status), nullptr);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetLibrarySymbol(&library, "qxtest_answer", status), nullptr);
  nQXKAVO000::ReleaseLibrary(&library);
  EXPECT_FALSE(library.loaded);
}

TEST(LibraryLoading, LookupOnARecordThatIsNotLoadedFails) {
  tLibrary library = {};
  tStatus status = FreshStatus();
  EXPECT_EQ(GetLibrarySymbol(&library, "qxtest_answer", status), nullptr);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INVALID_PARAMETER);
}

TEST(LibraryLoading, ClosingARecordNeverOpenedRecordsNothing) {
  tLibrary library = {};
  tStatus status = FreshStatus();
  CloseLibrary(&library, status);
  EXPECT_EQ(status.code, 0);
}

TEST(LibraryLoading, AnErrorReplacesAWarning) {
  tLibrary library = {};
  tStatus status = FreshStatus();
  SetStatusCode(status, 24900, "qxHalvek", "x", 1);
  OpenLibrary("qxnosuchlibrary.dll", &library, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INVALID_PARAMETER);
}

TEST(LibraryLoading, NothingHappensOnARecordThatHoldsAnError) {
  tLibrary library = {};
  tStatus status = FreshStatus();
  SetStatusCode(status, -1, "qxHalvek", "x", 1);
  OpenLibrary(kTestLibrary, &library, status);
  EXPECT_FALSE(library.loaded);
  EXPECT_EQ(status.code, -1);
}

using nQxPxiDriverTools_1_0::kCodePageAnsi;
using nQxPxiDriverTools_1_0::kCodePageUtf8;
using nQxPxiDriverTools_1_0::ToNarrow;
using nQxPxiDriverTools_1_0::ToWide;

TEST(TextConversion, EmptyTextsConvertToEmptyTexts) {
  tStatus status = FreshStatus();
  std::wstring wide = L"x";
  ToWide("", wide, kCodePageUtf8, status);
  EXPECT_TRUE(wide.empty());
  std::string narrow = "x";
  ToNarrow(L"", narrow, status);
  EXPECT_TRUE(narrow.empty());
  EXPECT_EQ(status.code, 0);
}

TEST(TextConversion, RoundTripsNonAsciiText) {
  tStatus status = FreshStatus();
  const std::string utf8 = "Temp \xC2\xB0" "C \xE6\xB8\xA9\xE5\xBA\xA6";  // degree sign and two CJK characters
  std::wstring wide;
  ToWide(utf8.c_str(), wide, kCodePageUtf8, status);
  ASSERT_EQ(status.code, 0);
  EXPECT_EQ(wide.size(), 10u);
  std::string back;
  ToNarrow(wide.c_str(), back, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(back, utf8);
}

TEST(TextConversion, ThreeByteCharactersNeedTheSecondBufferSize) {
  tStatus status = FreshStatus();
  std::wstring chinese(40, L'\x6E29');  // each is three bytes in UTF-8
  std::string narrow;
  ToNarrow(chinese.c_str(), narrow, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(narrow.size(), 120u);
}

TEST(TextConversion, InvalidUtf8IsRefusedAndTheOutputKept) {
  tStatus status = FreshStatus();
  std::wstring wide = L"kept";
  ToWide("bad \xC3\x28 sequence", wide, kCodePageUtf8, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_BAD_PATH_OR_TEXT);
  EXPECT_STREQ(status.file, "pxidrivertools\\StringUtil");
  EXPECT_EQ(wide, L"kept");
}

TEST(TextConversion, ALoneSurrogateIsRefused) {
  tStatus status = FreshStatus();
  const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
  std::string narrow = "kept";
  ToNarrow(lone, narrow, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_BAD_PATH_OR_TEXT);
  EXPECT_EQ(narrow, "kept");
}

TEST(TextConversion, AnsiCodePageConvertsPlainText) {
  tStatus status = FreshStatus();
  std::wstring wide;
  ToWide("Quovix", wide, kCodePageAnsi, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(wide, L"Quovix");
}

TEST(Trace, FormatDecimalWritesEveryDigit) {
  char buffer[32];
  char* end = nQXKAVO000::FormatDecimal(buffer, 18446744073709551615ull);
  EXPECT_STREQ(buffer, "18446744073709551615");
  EXPECT_EQ(end - buffer, 20);
  nQXKAVO000::FormatDecimal(buffer, 0);
  EXPECT_STREQ(buffer, "0");
}

TEST(Trace, ConsoleDestinationConfigurationIsCutToTheBuffer) {
  nQXKAVO000::tConsoleTraceDestination destination;
  char five[5];
  uint32_t needed = 0;
  destination.GetConfiguration(five, sizeof five, &needed);
  EXPECT_STREQ(five, " --d");
  EXPECT_EQ(needed, 20u);
  char whole[64];
  destination.GetConfiguration(whole, sizeof whole, nullptr);
  EXPECT_STREQ(whole, " --destination kavo");
  EXPECT_STREQ(destination.GetName(), "nQXKAVO200_printf");
  EXPECT_TRUE(destination.IsAvailable());
}

TEST(Trace, CountedWriteStopsAtTheLength) {
  testing::internal::CaptureStderr();
  nQXKAVO000::tConsoleTraceDestination destination;
  destination.WriteCounted("abcdef", 3);
  const std::string written = testing::internal::GetCapturedStderr();
#ifndef _WIN32
  EXPECT_EQ(written, "abc");  // the debugger output is standard error here
#endif
}

TEST(Trace, DebugPrintfCutsAtTheBufferAndSaysSo) {
  const std::string longText(2000, 'x');
  testing::internal::CaptureStderr();
  EXPECT_LT(nQXKAVO000::DebugPrintf("%s", longText.c_str()), 0);
  EXPECT_EQ(nQXKAVO000::DebugPrintf("%d", 12), 2);
  const std::string written = testing::internal::GetCapturedStderr();
#ifndef _WIN32
  EXPECT_EQ(written, std::string(1023, 'x') + "12");
#endif
}

TEST(Trace, TheStaticTraceObjectUsesTheConsoleDestination) {
  EXPECT_STREQ(nQXKAVO000::StaticTrace().Destination()->GetName(), "nQXKAVO200_printf");
}

}  // namespace
}  // namespace nQXHALVEK100
