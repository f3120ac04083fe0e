// The INI file object: loading by narrow and wide path, and the codes and
// list-cutting rules of every typed reader.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <list>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "pxidrivertools/inifile/cIniFile.h"
#include "tests/inifile/IniTestFiles.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {

constexpr char kValuesFile[] =
    "[Values]\r\n"
    "Text=hello\\tworld\r\n"
    "EmptyQuotes=\"\"\r\n"
    "Hex=0x40\r\n"
    "Number=-17\r\n"
    "Big=4000000000\r\n"
    "Word=abc\r\n";

class IniFileTest : public testing::Test {
 protected:
  std::string Write(const std::string& content, const std::string& name = "values.ini") {
    return qxtest::WriteBytes(folder_, name, content);
  }

  void LoadValues(const std::string& content, uint32_t flags = 0) {
    tStatus status = FreshStatus();
    ini_.Load(Write(content).c_str(), flags, status);
    ASSERT_EQ(status.code, 0);
  }

  qxtest::TemporaryFolder folder_;
  cIniFile ini_;
};

TEST_F(IniFileTest, NullOrEmptyPathIsRefused) {
  for (int wide = 0; wide < 2; ++wide) {
    for (bool empty : {false, true}) {
      cIniFile ini;
      tStatus status = FreshStatus();
      if (wide != 0) {
        ini.Load(empty ? L"" : static_cast<const wchar_t*>(nullptr), 0, status);
      } else {
        ini.Load(empty ? "" : static_cast<const char*>(nullptr), 0, status);
      }
      EXPECT_EQ(status.code, QXHALVEK_ERROR_INI_EMPTY_PATH);
      EXPECT_STREQ(status.file, "pxidrivertools\\inifile\\cIniFile");
      EXPECT_STREQ(status.component, "qxHalvek");
      EXPECT_FALSE(ini.IsLoaded());
    }
  }
}

TEST_F(IniFileTest, AbsentFileFailsButLeavesAnEmptyParserAttached) {
  tStatus status = FreshStatus();
  ini_.Load(folder_.File("absent.ini").c_str(), 0, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_FILE_UNREADABLE);
  ASSERT_TRUE(ini_.IsLoaded());
  tStatus read = FreshStatus();
  std::string out = "untouched";
  ini_.GetString("Any", "Key", out, read);
  EXPECT_EQ(read.code, QXHALVEK_ERROR_INI_KEY_MISSING);
  EXPECT_EQ(out, "untouched");
}

TEST_F(IniFileTest, RefusedEncodingRecordsTheParseFailure) {
  tStatus status = FreshStatus();
  ini_.Load(Write("\xFF\xFE[S]\r\nK=v\r\n").c_str(), 0, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_FILE_UNREADABLE);
}

TEST_F(IniFileTest, LoadKeepsThePathsAndFlagsAndAReloadReplacesTheContent) {
  LoadValues(kValuesFile, kIniLoadOption0);
  EXPECT_EQ(ini_.GetPath(), folder_.File("values.ini"));
  EXPECT_EQ(ini_.GetWidePath(), qxtest::Wide(folder_.File("values.ini")));
  EXPECT_EQ(ini_.GetLoadFlags(), kIniLoadOption0);

  tStatus status = FreshStatus();
  ini_.Load(Write("[Other]\nKey=1\n", "other.ini").c_str(), 0, status);
  ASSERT_EQ(status.code, 0);
  EXPECT_FALSE(ini_.HasKey("Values", "Text", status));
  EXPECT_TRUE(ini_.HasKey("Other", "Key", status));
  EXPECT_EQ(status.code, 0);
}

// A file in a folder whose name is not ASCII, reached by a path written with
// backslashes, by the narrow and by the wide load.
TEST_F(IniFileTest, Utf8AndBackslashPathsReachTheFile) {
  const std::string folder = folder_.File("M\xC3\xA9sure \xE6\xB8\xA9\xE5\xBA\xA6");
  std::filesystem::create_directories(std::filesystem::u8path(folder));
  qxtest::WriteBytes(folder_, "M\xC3\xA9sure \xE6\xB8\xA9\xE5\xBA\xA6/d.ini", "[S]\nK=found\n");
  std::string path = folder + "/d.ini";
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  for (bool wide : {false, true}) {
    cIniFile ini;
    tStatus status = FreshStatus();
    if (wide) {
      ini.Load(qxtest::Wide(path).c_str(), 0, status);
    } else {
      ini.Load(path.c_str(), 0, status);
    }
    ASSERT_EQ(status.code, 0) << wide;
    std::string out;
    ini.GetString("S", "K", out, status);
    EXPECT_EQ(out, "found");
    EXPECT_EQ(ini.GetPath(), path);
  }
}

TEST_F(IniFileTest, InvalidUtf8PathIsAConversionError) {
  tStatus status = FreshStatus();
  ini_.Load("bad\xC3(.ini", 0, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_BAD_PATH_OR_TEXT);
}

// Every reader on an object that was never loaded records -313317 and leaves
// its output as it was.
TEST_F(IniFileTest, ReadersOfAnUnloadedObjectRecordNotLoaded) {
  const cIniFile unloaded;
  std::string text = "t";
  uint32_t u = 7;
  int32_t i = 8;
  std::list<int32_t> numbers{1};
  std::list<std::string> texts{"x"};
  const std::function<void(tStatus&)> readers[] = {
      [&](tStatus& s) { EXPECT_FALSE(unloaded.HasKey("S", "K", s)); },
      [&](tStatus& s) { unloaded.GetString("S", "K", text, s); },
      [&](tStatus& s) { unloaded.GetHex("S", "K", &u, s); },
      [&](tStatus& s) { unloaded.GetInt("S", "K", &i, s); },
      [&](tStatus& s) { unloaded.GetUInt("S", "K", &u, s); },
      [&](tStatus& s) { unloaded.GetIntList("S", "K", numbers, s); },
      [&](tStatus& s) { unloaded.GetStringList("S", "K", texts, s); },
  };
  for (const auto& read : readers) {
    tStatus status = FreshStatus();
    read(status);
    EXPECT_EQ(status.code, QXHALVEK_ERROR_INI_NOT_LOADED);
  }
  EXPECT_EQ(text, "t");
  EXPECT_EQ(u, 7u);
  EXPECT_EQ(i, 8);
  EXPECT_EQ(numbers, std::list<int32_t>{1});
  EXPECT_EQ(texts, std::list<std::string>{"x"});
}

TEST_F(IniFileTest, ReadersDoNothingOnAnError) {
  LoadValues(kValuesFile);
  tStatus status = FreshStatus();
  SetStatusCode(status, -1, "qxHalvek", "earlier", 1);
  std::string text = "t";
  int32_t i = 8;
  std::list<int32_t> numbers;
  EXPECT_FALSE(ini_.HasKey("Values", "Text", status));
  ini_.GetString("Values", "Text", text, status);
  ini_.GetInt("Values", "Number", &i, status);
  ini_.GetIntList("Values", "Number", numbers, status);
  EXPECT_EQ(status.code, -1);
  EXPECT_STREQ(status.file, "earlier");
  EXPECT_EQ(text, "t");
  EXPECT_EQ(i, 8);
  EXPECT_TRUE(numbers.empty());
}

TEST_F(IniFileTest, StringAndNumberReaders) {
  LoadValues(kValuesFile);
  tStatus status = FreshStatus();
  std::string text;
  ini_.GetString("Values", "Text", text, status);
  EXPECT_EQ(text, "hello\tworld");
  ini_.GetString("Values", "EmptyQuotes", text, status);
  EXPECT_EQ(text, "");
  int32_t i = 0;
  uint32_t u = 0;
  ini_.GetInt("Values", "Number", &i, status);
  EXPECT_EQ(i, -17);
  ini_.GetUInt("Values", "Big", &u, status);
  EXPECT_EQ(u, 4000000000u);
  EXPECT_TRUE(ini_.HasKey("Values", "Word", status));
  EXPECT_FALSE(ini_.HasKey("Values", "Missing", status));
  EXPECT_EQ(status.code, 0);

  struct tFailure {
    std::function<void(tStatus&)> read;
    int32_t code;
  };
  const tFailure failures[] = {
      {[&](tStatus& s) { ini_.GetString("Values", "Missing", text, s); }, QXHALVEK_ERROR_INI_KEY_MISSING},
      {[&](tStatus& s) { ini_.GetString("Nowhere", "Text", text, s); }, QXHALVEK_ERROR_INI_KEY_MISSING},
      {[&](tStatus& s) { ini_.GetInt("Values", "EmptyQuotes", &i, s); }, QXHALVEK_ERROR_INI_KEY_MISSING},
      {[&](tStatus& s) { ini_.GetInt("Values", "Big", &i, s); }, QXHALVEK_ERROR_BAD_VALUE},
      {[&](tStatus& s) { ini_.GetInt("Values", "Word", &i, s); }, QXHALVEK_ERROR_BAD_VALUE},
      {[&](tStatus& s) { ini_.GetUInt("Values", "Number", &u, s); }, QXHALVEK_ERROR_BAD_VALUE},
      {[&](tStatus& s) { ini_.GetUInt("Values", "Missing", &u, s); }, QXHALVEK_ERROR_INI_KEY_MISSING},
  };
  for (const tFailure& failure : failures) {
    tStatus local = FreshStatus();
    failure.read(local);
    EXPECT_EQ(local.code, failure.code);
  }
  EXPECT_EQ(text, "");
  EXPECT_EQ(i, -17);
  EXPECT_EQ(u, 4000000000u);
}

TEST_F(IniFileTest, ErrorReplacesAWarningButNotTheReverse) {
  LoadValues(kValuesFile);
  tStatus status = FreshStatus();
  SetStatusCode(status, 313300, "qxHalvek", "warning", 1);
  std::string text;
  ini_.GetString("Values", "Text", text, status);
  EXPECT_EQ(status.code, QXHALVEK_WARNING_NO_FILE_OR_FOLDER_TIME);
  EXPECT_EQ(text, "hello\tworld");
  ini_.GetString("Values", "Missing", text, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INI_KEY_MISSING);
  EXPECT_STREQ(status.file, "pxidrivertools\\inifile\\cIniFile");
}

struct tHexCase {
  const char* value;
  int32_t code;
  uint32_t number;
};

void PrintTo(const tHexCase& c, std::ostream* out) {
  for (const char* p = c.value; *p != '\0'; ++p) *out << (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
}

class IniFileHex : public IniFileTest, public testing::WithParamInterface<tHexCase> {};

TEST_P(IniFileHex, ReadsAsHexadecimalScan) {
  LoadValues(std::string("[S]\nK=") + GetParam().value + "\n");
  tStatus status = FreshStatus();
  uint32_t number = 12345;
  ini_.GetHex("S", "K", &number, status);
  EXPECT_EQ(status.code, GetParam().code);
  EXPECT_EQ(number, GetParam().code == 0 ? GetParam().number : 12345u);
}

INSTANTIATE_TEST_SUITE_P(Table, IniFileHex,
                         testing::Values(tHexCase{"0x40", 0, 64}, tHexCase{"40", 0, 64}, tHexCase{"0X1f", 0, 31},
                                         tHexCase{"\"  ffff\"", 0, 0xFFFF}, tHexCase{"40zz", 0, 64},
                                         tHexCase{"FFFFFFFF", 0, 0xFFFFFFFFu}, tHexCase{"0x", 0, 0},
                                         tHexCase{"\\n7", 0, 7}, tHexCase{"zz", QXHALVEK_ERROR_INI_BAD_FORM, 0},
                                         tHexCase{"x1", QXHALVEK_ERROR_INI_BAD_FORM, 0},
                                         tHexCase{"\"\"", QXHALVEK_ERROR_INI_BAD_FORM, 0},
                                         tHexCase{"100000000", QXHALVEK_ERROR_INI_BAD_FORM, 0},
                                         tHexCase{"0xFFFFFFFFFFFFFFFFFF", QXHALVEK_ERROR_INI_BAD_FORM, 0}));

TEST_F(IniFileTest, HexOfAMissingKeyKeepsTheMissingCode) {
  LoadValues(kValuesFile);
  tStatus status = FreshStatus();
  uint32_t number = 5;
  ini_.GetHex("Values", "Missing", &number, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INI_KEY_MISSING);
  EXPECT_EQ(number, 5u);
}

struct tIntListCase {
  const char* value;
  std::list<int32_t> appended;
  int32_t code;
};

void PrintTo(const tIntListCase& c, std::ostream* out) {
  for (const char* p = c.value; *p != '\0'; ++p) *out << (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
}

class IniFileIntList : public IniFileTest, public testing::WithParamInterface<tIntListCase> {};

TEST_P(IniFileIntList, CutsAtCommasAndStopsAtTheFirstBadItem) {
  LoadValues(std::string("[S]\nK=") + GetParam().value + "\n");
  tStatus status = FreshStatus();
  std::list<int32_t> out{99};
  ini_.GetIntList("S", "K", out, status);
  EXPECT_EQ(status.code, GetParam().code);
  std::list<int32_t> expected{99};
  expected.insert(expected.end(), GetParam().appended.begin(), GetParam().appended.end());
  EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, IniFileIntList,
                         testing::Values(tIntListCase{"1,2,3", {1, 2, 3}, 0},
                                         tIntListCase{"1,,3", {1}, QXHALVEK_ERROR_INI_BAD_FORM},
                                         tIntListCase{"1,2,", {1, 2}, 0}, tIntListCase{" 4, -5x,+6", {4, -5, 6}, 0},
                                         tIntListCase{"\"\"", {}, 0},
                                         tIntListCase{",1", {}, QXHALVEK_ERROR_INI_BAD_FORM},
                                         tIntListCase{"a", {}, QXHALVEK_ERROR_INI_BAD_FORM},
                                         tIntListCase{"7,2147483648", {7}, QXHALVEK_ERROR_INI_BAD_FORM},
                                         tIntListCase{"-2147483648,2147483647", {INT32_MIN, INT32_MAX}, 0}));

TEST_F(IniFileTest, StringListKeepsItemsAsTheyStand) {
  LoadValues(
      "[S]\n"
      "Blank=a, b\n"
      "Leading=,a\n"
      "Inner=a,,b\n"
      "Trailing=a,\n"
      "Empty=\"\"\n"
      "Commas=\",,\"\n");
  const struct {
    const char* key;
    std::list<std::string> items;
  } cases[] = {{"Blank", {"a", " b"}}, {"Leading", {"", "a"}}, {"Inner", {"a", "", "b"}},
               {"Trailing", {"a"}},    {"Empty", {}},          {"Commas", {"", ""}}};
  for (const auto& c : cases) {
    tStatus status = FreshStatus();
    std::list<std::string> out{"kept"};
    ini_.GetStringList("S", c.key, out, status);
    EXPECT_EQ(status.code, 0);
    std::list<std::string> expected{"kept"};
    expected.insert(expected.end(), c.items.begin(), c.items.end());
    EXPECT_EQ(out, expected) << c.key;
  }
  tStatus status = FreshStatus();
  std::list<std::string> out;
  ini_.GetStringList("S", "Missing", out, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INI_KEY_MISSING);
  EXPECT_TRUE(out.empty());
}

TEST_F(IniFileTest, CaseSensitiveFlagMakesOtherLetterCaseMissing) {
  LoadValues("[Main]\nKey=v\n", kIniLoadCaseSensitive);
  tStatus status = FreshStatus();
  std::string out;
  ini_.GetString("main", "Key", out, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INI_KEY_MISSING);
  tStatus exact = FreshStatus();
  ini_.GetString("Main", "Key", out, exact);
  EXPECT_EQ(exact.code, 0);
  EXPECT_EQ(out, "v");

  LoadValues("[Main]\nKey=v\n");
  tStatus anyCase = FreshStatus();
  ini_.GetString("MAIN", "key", out, anyCase);
  EXPECT_EQ(anyCase.code, 0);
}

// A derived object's narrow Load runs for a wide-path load.
class tCountingIni : public cIniFile {
 public:
  using cIniFile::Load;
  void Load(const char* path, uint32_t flags, tStatus& status) override {
    ++narrowLoads;
    lastFlags = flags;
    cIniFile::Load(path, flags, status);
  }
  int narrowLoads = 0;
  uint32_t lastFlags = 0;
};

TEST_F(IniFileTest, WideLoadRunsTheDerivedNarrowLoad) {
  tCountingIni ini;
  tStatus status = FreshStatus();
  cIniFile& base = ini;
  base.Load(qxtest::Wide(Write(kValuesFile)).c_str(), kIniLoadCaseSensitive, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(ini.narrowLoads, 1);
  EXPECT_EQ(ini.lastFlags, kIniLoadCaseSensitive);
  EXPECT_TRUE(ini.HasKey("Values", "Text", status));
}

// Devices share description records, so one loaded object is read from
// several threads at once. Each thread reads values of its own, with escapes
// and of sizes far apart, in two sections; every read must give that thread's
// own text, whatever the others read meanwhile.
TEST_F(IniFileTest, ConcurrentReadersEachGetTheirOwnValues) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 4000;
  std::string content;
  std::vector<std::string> expected;
  for (int t = 0; t < kThreads; ++t) {
    const std::string text(static_cast<size_t>(1 + t * 700), static_cast<char>('a' + t));
    content += "[Thread" + std::to_string(t) + "]\nValue=\\x41" + text + "\nNumber=" + std::to_string(t) + "\n";
    expected.push_back("A" + text);
  }
  LoadValues(content);
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> readers;
  for (int t = 0; t < kThreads; ++t) {
    readers.emplace_back([&, t] {
      const std::string section = "Thread" + std::to_string(t);
      for (int round = 0; round < kRounds; ++round) {
        tStatus other = FreshStatus();
        std::string value;
        ini_.GetString((round % 2 == 0 ? section : "Values").c_str(), round % 2 == 0 ? "Value" : "Missing", value,
                       other);
        tStatus status = FreshStatus();
        int32_t number = -1;
        ini_.GetString(section.c_str(), "Value", value, status);
        ini_.GetInt(section.c_str(), "Number", &number, status);
        if (value != expected[t] || number != t || status.code != 0 ||
            other.code != (round % 2 == 0 ? 0 : QXHALVEK_ERROR_INI_KEY_MISSING)) {
          ++wrong[t];
        }
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
