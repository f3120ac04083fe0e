// HKEY_LOCAL_MACHINE access and the registry value reader. The fixtures are
// read from the registry file on POSIX and through Wine's registry, after a
// reg import of the same files, on Windows.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "pxidrivertools/registry/user/cRegistryHelper.h"
#include "qxkavo/quarks/osFileOpen.h"
#include "qxkavo/quarks/osRegistry.h"
#include "qxkavo/quarks/osSystem.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/EndsAtOnce.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestRegistry.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace nQXHALVEK100 {
namespace {
using namespace nQXKAVO000;
using nQxPxiDriverTools_1_0::cRegistryHelper;

constexpr uint32_t kKeyRead32 = kKeyRead | kKeyWow64_32Key;
constexpr uint32_t kRegQword = 11;

struct tQueried {
  uint32_t error = 0;
  uint32_t type = 0;
  std::vector<unsigned char> data;
};

// Opens the key, asks the size, then reads the value into a buffer of exactly
// that size, as the library's callers do.
template <typename tChar>
tQueried Query(const char* keyPath, const tChar* name, uint32_t access = kKeyRead) {
  tQueried result;
  tOsKey key = nullptr;
  result.error = OsOpenMachineKey(keyPath, access, &key);
  if (result.error != 0) return result;
  uint32_t size = 0;
  result.error = OsQueryValue(key, name, &result.type, nullptr, &size);
  if (result.error == 0) {
    result.data.resize(size);
    result.error = OsQueryValue(key, name, &result.type, result.data.data(), &size);
    result.data.resize(size);
  }
  OsCloseKey(key);
  return result;
}

std::string AsText(const tQueried& queried) { return std::string(queried.data.begin(), queried.data.end()); }

std::wstring AsWide(const tQueried& queried) {
  std::wstring text(queried.data.size() / sizeof(wchar_t), L'\0');
  std::memcpy(&text[0], queried.data.data(), text.size() * sizeof(wchar_t));
  return text;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

class Utf8Fixture : public testing::Test {
 protected:
  void SetUp() override { qxtest::UseRegistry(qxtest::FixturePath("registry/values-utf8.reg")); }
};

struct tTextCase {
  const char* name;
  const char* expected;
};
std::ostream& operator<<(std::ostream& out, const tTextCase& c) { return out << '"' << c.name << '"'; }

class NarrowText : public Utf8Fixture, public testing::WithParamInterface<tTextCase> {};

TEST_P(NarrowText, ComesBackWithItsTerminatorAndEscapesResolved) {
  const tQueried value = Query("SOFTWARE\\QxHalvekTest\\Values", GetParam().name);
  ASSERT_EQ(value.error, 0u);
  EXPECT_EQ(value.type, kRegSz);
  EXPECT_EQ(AsText(value), std::string(GetParam().expected) + '\0');
}

INSTANTIATE_TEST_SUITE_P(Values, NarrowText,
                         testing::Values(tTextCase{"", "the default value"},
                                         tTextCase{"Text", "C:\\Program Files\\Quovix\\"},
                                         tTextCase{"tEXT", "C:\\Program Files\\Quovix\\"},
                                         tTextCase{"Quoted", "say \"hi\" ; not a comment"},
                                         tTextCase{"Empty", ""}));

struct tBinaryCase {
  const char* name;
  uint32_t type;
  std::string bytes;
};
std::ostream& operator<<(std::ostream& out, const tBinaryCase& c) { return out << c.name; }

class BinaryValue : public Utf8Fixture, public testing::WithParamInterface<tBinaryCase> {};

TEST_P(BinaryValue, ComesBackAsItsBytes) {
  const tQueried value = Query("SOFTWARE\\QxHalvekTest\\Values", GetParam().name);
  ASSERT_EQ(value.error, 0u);
  EXPECT_EQ(value.type, GetParam().type);
  EXPECT_EQ(AsText(value), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Values, BinaryValue,
                         testing::Values(tBinaryCase{"Number", kRegDword, Bytes({0x2a, 0, 0, 0})},
                                         tBinaryCase{"Blob", kRegBinary, Bytes({0x00, 0x01, 0xfe, 0xff, 0x10})},
                                         tBinaryCase{"Stamp", kRegQword, Bytes({1, 2, 3, 4, 5, 6, 7, 8})}));

TEST_F(Utf8Fixture, AShortBufferGetsMoreDataAndTheSizeNeeded) {
  tOsKey key = nullptr;
  ASSERT_EQ(OsOpenMachineKey("SOFTWARE\\QxHalvekTest\\Values", kKeyRead, &key), 0u);
  const uint32_t needed = sizeof "C:\\Program Files\\Quovix\\";
  char buffer[64];
  uint32_t type = 0;
  uint32_t size = needed - 1;
  EXPECT_EQ(OsQueryValue(key, "Text", &type, buffer, &size), kOsErrorMoreData);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(type, kRegSz);
  size = needed;
  EXPECT_EQ(OsQueryValue(key, "Text", &type, buffer, &size), 0u);
  EXPECT_EQ(size, needed);
  EXPECT_STREQ(buffer, "C:\\Program Files\\Quovix\\");
  uint32_t wideSize = 1;
  wchar_t wide[2];
  EXPECT_EQ(OsQueryValue(key, L"Text", &type, wide, &wideSize), kOsErrorMoreData);
  EXPECT_EQ(wideSize, needed * sizeof(wchar_t));
  OsCloseKey(key);
}

TEST_F(Utf8Fixture, MissingKeysAndValuesAreFileNotFound) {
  EXPECT_EQ(Query("SOFTWARE\\QxHalvekTest\\Nothing", "Text").error, kOsErrorFileNotFound);
  EXPECT_EQ(Query("SOFTWARE\\QxHalvekTest\\Values", "Nothing").error, kOsErrorFileNotFound);
  EXPECT_EQ(Query("SOFTWARE\\QxHalvekTest\\Values\\Child\\Deeper", "Inner").error, kOsErrorFileNotFound);
}

// Running out of memory anywhere in a key open or a value query is error 8
// (ERROR_NOT_ENOUGH_MEMORY) and leaves nothing allocated behind (the
// sanitizer build's leak check sees it); the next read gives the value.
TEST_F(Utf8Fixture, RunningOutOfMemoryIsNotEnoughMemoryAndLeavesNothingBehind) {
  const tQueried whole = Query("SOFTWARE\\QxHalvekTest\\Values", "Text");
  ASSERT_EQ(whole.error, 0u);
  bool reached = true;
  for (uint64_t nth = 1; reached; ++nth) {
    tOsKey key = nullptr;
    uint32_t error = 0;
    uint32_t size = 0;
    reached = qxtest::WithNthAllocationFailing(nth, [&] {
      error = OsOpenMachineKey("SOFTWARE\\QxHalvekTest\\Values", kKeyRead, &key);
      if (error == 0) error = OsQueryValue(key, "Text", nullptr, nullptr, &size);
      OsCloseKey(key);
    });
    EXPECT_TRUE(error == 0 || error == kOsErrorNotEnoughMemory) << "allocation " << nth << ": " << error;
    const tQueried again = Query("SOFTWARE\\QxHalvekTest\\Values", "Text");
    EXPECT_EQ(again.error, 0u) << "after allocation " << nth << " failed";
    EXPECT_EQ(again.data, whole.data) << "after allocation " << nth << " failed";
  }
}

TEST_F(Utf8Fixture, KeyNamesMatchInAnyCaseAndParentKeysExist) {
  EXPECT_EQ(AsText(Query("software\\QXHALVEKTEST\\values\\CHILD", "inner")), std::string("child value") + '\0');
  tOsKey key = nullptr;
  ASSERT_EQ(OsOpenMachineKey("SOFTWARE\\QxHalvekTest", kKeyRead, &key), 0u);
  uint32_t size = 0;
  EXPECT_EQ(OsQueryValue(key, "Text", nullptr, nullptr, &size), kOsErrorFileNotFound);
  OsCloseKey(key);
}

TEST_F(Utf8Fixture, TheThirtyTwoBitViewLooksUnderWow6432Node) {
  EXPECT_EQ(AsText(Query("SOFTWARE\\QxHalvekTest\\View", "Which", kKeyRead32)), std::string("32-bit view") + '\0');
  EXPECT_EQ(AsText(Query("SOFTWARE\\QxHalvekTest\\View", "Which", kKeyRead)), std::string("64-bit view") + '\0');
  EXPECT_EQ(AsText(Query("SOFTWARE\\QxHalvekTest\\Only32", "Which", kKeyRead32)), std::string("32-bit only") + '\0');
  EXPECT_EQ(Query("SOFTWARE\\QxHalvekTest\\Only32", "Which", kKeyRead).error, kOsErrorFileNotFound);
  EXPECT_EQ(Query("SOFTWARE\\QxHalvekTest\\Values", "Text", kKeyRead32).error, kOsErrorFileNotFound);
}

class Utf16Fixture : public testing::Test {
 protected:
  void SetUp() override { qxtest::UseRegistry(qxtest::FixturePath("registry/values-utf16.reg")); }
};

TEST_F(Utf16Fixture, WideQueriesGiveWideTextOfEveryTextType) {
  const std::wstring text = L"Gr\u00fc\u00dfe \u2603 \U0001F600";
  const tQueried plain = Query("SOFTWARE\\QxHalvekTest\\Wide", L"Text");
  ASSERT_EQ(plain.error, 0u);
  EXPECT_EQ(plain.type, kRegSz);
  EXPECT_EQ(plain.data.size(), (text.size() + 1) * sizeof(wchar_t));
  EXPECT_EQ(AsWide(plain), text + L'\0');

  const tQueried expand = Query("SOFTWARE\\QxHalvekTest\\Wide", L"Expand");
  EXPECT_EQ(expand.type, kRegExpandSz);
  EXPECT_EQ(AsWide(expand), std::wstring(L"%SystemRoot%\\Qx") + L'\0');

  const tQueried multi = Query("SOFTWARE\\QxHalvekTest\\Wide", L"Multi");
  EXPECT_EQ(multi.type, kRegMultiSz);
  EXPECT_EQ(AsWide(multi), std::wstring(L"one\0two\0\u00e9t\u00e9\0\0", 13));
}

TEST_F(Utf16Fixture, NarrowQueriesOfAsciiTextAndNumbers) {
  EXPECT_EQ(AsText(Query("SOFTWARE\\QxHalvekTest\\Wide", "Expand")), std::string("%SystemRoot%\\Qx") + '\0');
  EXPECT_EQ(AsText(Query("SOFTWARE\\QxHalvekTest\\Wide", "Number")), Bytes({0xff, 0xff, 0xff, 0xff}));
}

TEST(Regedit4File, TextTypesInHexAreEightBitText) {
  qxtest::UseRegistry(qxtest::FixturePath("registry/regedit4.reg"));
  EXPECT_EQ(AsText(Query("SOFTWARE\\QxHalvekTest\\Old", "Text")), std::string("regedit 4") + '\0');
  const tQueried expand = Query("SOFTWARE\\QxHalvekTest\\Old", L"Expand");
  EXPECT_EQ(expand.type, kRegExpandSz);
  EXPECT_EQ(AsWide(expand), std::wstring(L"%TEMP%") + L'\0');
}

// ---- The value reader -------------------------------------------------------

TEST_F(Utf16Fixture, ValueReaderReturnsATerminatedBufferOfTheValue) {
  tStatus status = FreshStatus();
  uint32_t type = 0;
  uint64_t size = 0;
  void* value = cRegistryHelper::ReadValue(L"SOFTWARE\\QxHalvekTest\\Wide", L"Expand", cRegistryHelper::kTextTypes, &type, &size, status);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(type, kRegExpandSz);
  EXPECT_EQ(size, sizeof L"%SystemRoot%\\Qx");
  EXPECT_STREQ(static_cast<const wchar_t*>(value), L"%SystemRoot%\\Qx");
  cRegistryHelper::FreeValue(value);

  value = cRegistryHelper::ReadValue(L"SOFTWARE\\QxHalvekTest\\Wide", L"Number", cRegistryHelper::kAnyType, &type, &size, status);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(type, kRegDword);
  EXPECT_EQ(size, 4u);
  uint32_t number = 0;
  std::memcpy(&number, value, sizeof number);
  EXPECT_EQ(number, 0xffffffffu);
  cRegistryHelper::FreeValue(value);
}

TEST_F(Utf16Fixture, ValueReaderMapsAMissingKeyOrValueToNotFound) {
  for (const wchar_t* key : {L"SOFTWARE\\QxHalvekTest\\Missing", L"SOFTWARE\\QxHalvekTest\\Wide"}) {
    tStatus status = FreshStatus();
    uint32_t type = 77;
    uint64_t size = 77;
    EXPECT_EQ(cRegistryHelper::ReadValue(key, L"Missing", cRegistryHelper::kAnyType, &type, &size, status), nullptr);
    EXPECT_EQ(status.code, QXHALVEK_ERROR_NOT_FOUND);
    EXPECT_STREQ(status.file, "pxidrivertools\\registry\\user\\cRegistryHelper");
    EXPECT_STREQ(status.component, "qxHalvek");
  }
}

TEST_F(Utf16Fixture, ValueReaderDoesNothingAfterAnError) {
  tStatus status = FreshStatus();
  SetStatusCode(status, -1, "qxHalvek", "earlier", 1);
  EXPECT_EQ(cRegistryHelper::ReadValue(L"SOFTWARE\\QxHalvekTest\\Wide", L"Text", cRegistryHelper::kAnyType, nullptr, nullptr, status), nullptr);
  EXPECT_EQ(status.code, -1);
  EXPECT_STREQ(status.file, "earlier");
}

// Whatever its type and size, a value comes back followed by a whole wide
// terminator, so reading it as wide text never leaves its buffer.
TEST_F(Utf8Fixture, ValueReaderEndsEveryValueWithAWideTerminatorInsideItsBuffer) {
  for (const wchar_t* name : {L"Blob", L"Number", L"Stamp", L"Text", L"Empty"}) {
    tStatus status = FreshStatus();
    uint64_t size = 0;
    void* value = cRegistryHelper::ReadValue(L"SOFTWARE\\QxHalvekTest\\Values", name, cRegistryHelper::kAnyType,
                                             nullptr, &size, status);
    ASSERT_NE(value, nullptr) << name;
    const size_t wholeUnits = (size + sizeof(wchar_t) - 1) / sizeof(wchar_t);
    EXPECT_LE(std::wcslen(static_cast<const wchar_t*>(value)), wholeUnits) << name;
    const auto* bytes = static_cast<const unsigned char*>(value);
    for (size_t i = size; i < (wholeUnits + 1) * sizeof(wchar_t); ++i) EXPECT_EQ(bytes[i], 0) << name << " " << i;
    cRegistryHelper::FreeValue(value);
  }
}

TEST_F(Utf8Fixture, ValueReaderRefusesAValueOfAnotherTypeThanAsked) {
  for (const wchar_t* name : {L"Blob", L"Number", L"Stamp"}) {
    tStatus status = FreshStatus();
    uint32_t type = 77;
    uint64_t size = 77;
    EXPECT_EQ(cRegistryHelper::ReadValue(L"SOFTWARE\\QxHalvekTest\\Values", name, cRegistryHelper::kTextTypes, &type,
                                         &size, status),
              nullptr)
        << name;
    EXPECT_EQ(status.code, QXHALVEK_ERROR_GENERAL_FAILURE) << name;
    EXPECT_STREQ(status.file, "pxidrivertools\\registry\\user\\cRegistryHelper");
    EXPECT_EQ(size, 0u);
  }
  tStatus status = FreshStatus();
  uint32_t type = 0;
  void* text = cRegistryHelper::ReadValue(L"SOFTWARE\\QxHalvekTest\\Values", L"Text", cRegistryHelper::kTextTypes,
                                          &type, nullptr, status);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(type, kRegSz);
  EXPECT_STREQ(static_cast<const wchar_t*>(text), L"C:\\Program Files\\Quovix\\");
  cRegistryHelper::FreeValue(text);
}

struct tMappedError {
  uint32_t systemError;
  int32_t code;
};
std::ostream& operator<<(std::ostream& out, const tMappedError& c) {
  return out << "error " << c.systemError << " gives " << c.code;
}

TEST(SystemErrorMap, RecordsTheCodeOfEachSystemError) {
  const tMappedError table[] = {
      {0, 0},
      {997, 52011},
      {8, QXHALVEK_ERROR_OUT_OF_MEMORY},
      {14, QXHALVEK_ERROR_OUT_OF_MEMORY},
      {1450, QXHALVEK_ERROR_OUT_OF_MEMORY},
      {50, QXHALVEK_ERROR_NOT_SUPPORTED},
      {1, QXHALVEK_ERROR_NOT_SUPPORTED},
      {31, QXHALVEK_ERROR_GENERAL_FAILURE},
      {1117, QXHALVEK_ERROR_GENERAL_FAILURE},
      {87, QXHALVEK_ERROR_INVALID_PARAMETER},
      {2, QXHALVEK_ERROR_NOT_FOUND},
      {121, QXHALVEK_ERROR_TIMEOUT},
      {1359, QXHALVEK_ERROR_SYSTEM_SERVICE},
      {5, QXHALVEK_ERROR_ACCESS_DENIED},
      {21, QXHALVEK_ERROR_DEVICE_NOT_READY},
      {1617, QXHALVEK_ERROR_DEVICE_REMOVED},
      {38, QXHALVEK_ERROR_END_OF_FILE},
      {122, QXHALVEK_ERROR_SYSTEM_BUFFER_TOO_SMALL},
      {639, QXHALVEK_ERROR_INSUFFICIENT_POWER},
      {183, QXHALVEK_ERROR_ALREADY_EXISTS},
      {0xE0000204, QXHALVEK_ERROR_NOT_FOUND},
      {3, QXHALVEK_ERROR_GENERAL_FAILURE},
      {234, QXHALVEK_ERROR_GENERAL_FAILURE},
  };
  for (const tMappedError& entry : table) {
    SCOPED_TRACE(testing::Message() << entry);
    tStatus status = FreshStatus();
    cRegistryHelper::RecordSystemError(entry.systemError, status);
    EXPECT_EQ(status.code, entry.code);
    if (entry.code != 0) {
      EXPECT_STREQ(status.file, "pxidrivertools\\registry\\user\\cRegistryHelper");
    }
    // The platform layer's own test, which its file and registry calls use,
    // agrees with the table.
    EXPECT_EQ(nQXKAVO000::OsErrorIsOutOfMemory(entry.systemError), entry.code == QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

TEST(SystemErrorMap, APendingWarningGivesWayToAnError) {
  tStatus status = FreshStatus();
  cRegistryHelper::RecordSystemError(997, status);
  cRegistryHelper::RecordSystemError(2, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_NOT_FOUND);
}

// ---- The registry file itself (POSIX) ---------------------------------------

#ifndef _WIN32
class RegistryFile : public testing::Test {
 protected:
  void Use(const std::string& content) {
    const std::string path = folder_.File("registry-" + std::to_string(generation_++) + ".reg");
    qxtest::WriteTextFile(path, content);
    qxtest::UseRegistry(path);
  }
  qxtest::TemporaryFolder folder_;
  int generation_ = 0;
};

// Only a regular file of at most kOsLargestReadableFile bytes is read: a
// device, a FIFO, a link to a device or a file past the limit in the
// registry file's place is an empty registry, at once. The files past and at
// the limit hold the key at their start, so that reading them finds it.
TEST_F(RegistryFile, WhatIsNoRegularFileOrTooLargeIsAnEmptyRegistryAtOnce) {
  const std::string key = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"v\"=\"x\"\n;";
  const std::string fifo = folder_.File("fifo.reg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = folder_.File("zero.reg");
  ASSERT_EQ(symlink("/dev/zero", link.c_str()), 0);
  const auto sized = [&](const char* name, uint64_t size) {
    const std::string path = folder_.File(name);
    qxtest::WriteTextFile(path, key);
    std::filesystem::resize_file(path, size);  // the rest a hole of zeros
    return path;
  };
  const struct {
    std::string path;
    uint32_t error;
  } files[] = {
      {"/dev/zero", kOsErrorFileNotFound},
      {fifo, kOsErrorFileNotFound},
      {link, kOsErrorFileNotFound},
      {sized("past-the-limit.reg", kOsLargestReadableFile + 1), kOsErrorFileNotFound},
      {sized("at-the-limit.reg", kOsLargestReadableFile), kOsErrorSuccess},
  };
  for (const auto& file : files) {
    qxtest::UseRegistry(file.path);
    uint32_t error = 0;
    qxtest::ExpectEndsAtOnce(file.path.c_str(), [&] { error = Query("SOFTWARE\\T", "v").error; });
    EXPECT_EQ(error, file.error) << file.path;
  }
}

TEST_F(RegistryFile, AMissingFileIsAnEmptyRegistry) {
  qxtest::UseRegistry(folder_.File("absent.reg"));
  EXPECT_EQ(Query("SOFTWARE", "x").error, kOsErrorFileNotFound);
}

TEST_F(RegistryFile, IsReadAgainAtEveryOpenWhileOpenKeysKeepTheirValues) {
  Use("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"v\"=\"first\"\n");
  tOsKey first = nullptr;
  ASSERT_EQ(OsOpenMachineKey("SOFTWARE\\T", kKeyRead, &first), 0u);
  Use("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"v\"=\"second\"\n");
  EXPECT_EQ(AsText(Query("SOFTWARE\\T", "v")), std::string("second") + '\0');
  char buffer[16];
  uint32_t size = sizeof buffer;
  EXPECT_EQ(OsQueryValue(first, "v", nullptr, buffer, &size), 0u);
  EXPECT_STREQ(buffer, "first");
  OsCloseKey(first);
}

TEST_F(RegistryFile, LaterLinesOverrideAndDeleteEarlierOnes) {
  Use("Windows Registry Editor Version 5.00\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"a\"=\"1\"\n\"b\"=\"1\"\n\"c\"=\"1\"\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone\\Sub]\n\"x\"=\"1\"\n"
      "[HKLM\\software\\t]\n\"A\"=\"2\"\n\"b\"=-\n"
      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\n");
  EXPECT_EQ(AsText(Query("SOFTWARE\\T", "a")), std::string("2") + '\0');
  EXPECT_EQ(Query("SOFTWARE\\T", "b").error, kOsErrorFileNotFound);
  EXPECT_EQ(AsText(Query("SOFTWARE\\T", "c")), std::string("1") + '\0');
  EXPECT_EQ(Query("SOFTWARE\\Gone\\Sub", "x").error, kOsErrorFileNotFound);
  EXPECT_EQ(Query("SOFTWARE\\Gone", "x").error, kOsErrorFileNotFound);
}

TEST_F(RegistryFile, OtherRootsAndUnknownHeadersAreNotTheMachineKey) {
  Use("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\SOFTWARE\\T]\n\"v\"=\"user\"\n");
  EXPECT_EQ(Query("SOFTWARE\\T", "v").error, kOsErrorFileNotFound);
  Use("Windows Registry Editor Version 6.00\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"v\"=\"x\"\n");
  EXPECT_EQ(Query("SOFTWARE\\T", "v").error, kOsErrorFileNotFound);
}

TEST_F(RegistryFile, BadLinesAreSkippedAndTheGoodOnesBesideThemRead) {
  Use("Windows Registry Editor Version 5.00\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n"
      "\"open=\"never closed\n"
      "\"num\"=dword:123456789\n"
      "\"bin\"=hex:01,zz\n"
      "\"type\"=hex(123456789):00\n"
      "\"trail\"=\"text\" junk\n"
      "garbage line\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\T\n"
      "\"good\"=\"kept\"\n");
  for (const char* name : {"open", "num", "bin", "type", "trail"}) {
    EXPECT_EQ(Query("SOFTWARE\\T", name).error, kOsErrorFileNotFound) << name;
  }
  EXPECT_EQ(Query("SOFTWARE\\T", "good").error, kOsErrorFileNotFound) << "a broken key line ends the key";
  Use("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"bad\"=hex:zz\n\"good\"=\"kept\"\n");
  EXPECT_EQ(AsText(Query("SOFTWARE\\T", "good")), std::string("kept") + '\0');
}

TEST_F(RegistryFile, MalformedPathsAreNotFound) {
  Use("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"v\"=\"x\"\n");
  for (const char* path : {"\\SOFTWARE\\T", "SOFTWARE\\\\T", "SOFTWARE\\T\\\\x"}) {
    EXPECT_EQ(Query(path, "v").error, kOsErrorFileNotFound) << path;
  }
  EXPECT_EQ(AsText(Query("SOFTWARE\\T\\", "v")), std::string("x") + '\0');
}

// Whatever the file holds, opening and querying never fail other than with a
// system error number.
TEST_F(RegistryFile, HostileContentNeverCrashes) {
  std::mt19937 random(20240611);
  std::string noise(1 << 16, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::string header = "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n";
  std::string hugeHex = header + "\"h\"=hex:";
  for (int i = 0; i < 200000; ++i) hugeHex += "ab,\\\n ";
  hugeHex += "cd\n";
  const std::vector<std::string> contents = {
      noise,
      header + noise,
      header + std::string(8 << 20, 'A'),
      header + "\"s\"=\"" + std::string(4 << 20, 'x') + "\"\n",
      hugeHex,
      header + "\"h\"=hex:01,\\",
      header + "\"h\"=hex(",
      header + "\"",
      header + "@",
      header + "\"a\"=",
      header + "[",
      header + "[-",
      header + "[]\n[-]\n[\\]\n",
      std::string("\xff\xfe", 2) + "W\0i\0n\0",
      std::string("\xff\xfe\x00\xd8", 4),
      std::string("\xef\xbb\xbf"),
      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"e\"=hex(2):c3,28,ff\n\"m\"=hex(7):\n",
      "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"e\"=hex(2):00,d8,41\n",
  };
  for (size_t i = 0; i < contents.size(); ++i) {
    Use(contents[i]);
    tOsKey key = nullptr;
    const uint32_t error = OsOpenMachineKey("SOFTWARE\\T", kKeyRead, &key);
    EXPECT_TRUE(error == 0 || error == kOsErrorFileNotFound) << i;
    for (const char* name : {"h", "s", "a", "e", "m", ""}) {
      uint32_t size = 0;
      uint32_t type = 0;
      const uint32_t queried = error == 0 ? OsQueryValue(key, name, &type, nullptr, &size) : 0;
      EXPECT_TRUE(queried == 0 || queried == kOsErrorFileNotFound) << i;
      std::vector<wchar_t> wide(size / sizeof(wchar_t) + 2);
      uint32_t wideSize = static_cast<uint32_t>(wide.size() * sizeof(wchar_t));
      const uint32_t wideQueried =
          error == 0 ? OsQueryValue(key, std::wstring(name, name + std::strlen(name)).c_str(), &type, wide.data(), &wideSize) : 0;
      EXPECT_TRUE(wideQueried == 0 || wideQueried == kOsErrorFileNotFound || wideQueried == kOsErrorMoreData) << i;
    }
    OsCloseKey(key);
  }
  Use(hugeHex);
  EXPECT_EQ(Query("SOFTWARE\\T", "h").data.size(), 200001u);
}
#endif

}  // namespace
}  // namespace nQXHALVEK100
