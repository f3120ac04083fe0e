// The INI text parser: line rules, trimming, quotes, escapes, continuation
// keys, duplicates, byte-order marks, long lines, numbers and bad input.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "pxidrivertools/inifile/IniParser.h"
#include "tests/inifile/IniTestFiles.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {

// Test names show the case's text with only letters and digits kept.
std::string Printable(const std::string& text) {
  std::string out;
  for (char c : text) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

class IniParserTest : public testing::Test {
 protected:
  IniParserTest() : parser_(CreateIniParser()) {}
  ~IniParserTest() override { FreeIniParser(parser_); }

  int32_t Parse(const std::string& bytes, bool caseSensitive = false) {
    SetIniCaseSensitive(parser_, caseSensitive ? 1 : 0);
    const std::string path = qxtest::WriteBytes(folder_, "file" + std::to_string(files_++) + ".ini", bytes);
    return ParseIniFile(parser_, qxtest::Wide(path).c_str());
  }

  std::optional<std::string> Value(const char* section, const char* key) {
    const char* text = nullptr;
    if (GetIniValue(parser_, section, key, &text) != kIniFound) return std::nullopt;
    return std::string(text);
  }

  bool Has(const char* section, const char* key) { return FindIniKey(parser_, section, key) == kIniFound; }

  qxtest::TemporaryFolder folder_;
  tIniParser* parser_;
  int files_ = 0;
};

// The same content with each kind of line end.
class IniLineRules : public IniParserTest, public testing::WithParamInterface<const char*> {};

constexpr char kLineRulesFile[] =
    "Orphan=before any section\n"
    "; a comment line\n"
    "  ;indented comment\n"
    "[ Main ]  \n"
    "\tPlain =  value with  inner blanks \t\n"
    "Equals=a=b\n"
    "Empty=\n"
    "Blank=   \n"
    "NoEquals\n"
    "=no key\n"
    "Quoted=\"  inner  \"\n"
    "EmptyQuotes=\"\"\n"
    "OneQuote=\"\n"
    "Single='x'\n"
    "Trailing = x ; not a comment\n"
    "#Hash=kept as a key\n"
    "\n"
    "   \n"
    "[Broken\n"
    "AfterBroken=still in Main\n"
    "[]\n"
    "[   ]\n"
    "[Other] text after the bracket\n"
    "Key=1\n"
    "[main]\n"
    "plain=second\n"
    "Last=no terminator";

TEST_P(IniLineRules, ClassifyTrimAndUnquote) {
  ASSERT_EQ(Parse(qxtest::WithLineEnds(kLineRulesFile, GetParam())), 0);
  EXPECT_EQ(Value("Main", "Plain"), "second");  // the later duplicate wins
  EXPECT_EQ(Value("Main", "Equals"), "a=b");
  EXPECT_FALSE(Has("Main", "Empty"));
  EXPECT_FALSE(Has("Main", "Blank"));
  EXPECT_FALSE(Has("Main", "NoEquals"));
  EXPECT_FALSE(Has("Main", ""));
  EXPECT_EQ(Value("Main", "Quoted"), "  inner  ");
  EXPECT_EQ(Value("Main", "EmptyQuotes"), "");
  EXPECT_EQ(Value("Main", "OneQuote"), "\"");
  EXPECT_EQ(Value("Main", "Single"), "'x'");
  EXPECT_EQ(Value("Main", "Trailing"), "x ; not a comment");
  EXPECT_EQ(Value("Main", "#Hash"), "kept as a key");
  EXPECT_EQ(Value("Main", "AfterBroken"), "still in Main");
  EXPECT_FALSE(Has("Broken", "AfterBroken"));
  EXPECT_EQ(Value("Other", "Key"), "1");
  EXPECT_EQ(Value("Main", "Last"), "no terminator");
  EXPECT_FALSE(Has("", "Orphan"));
  EXPECT_FALSE(Has("Main", "Orphan"));
}

INSTANTIATE_TEST_SUITE_P(LineEnds, IniLineRules, testing::Values("\n", "\r\n", "\r", "\n\r"),
                         [](const testing::TestParamInfo<const char*>& lineEnd) {
                           const std::string eol = lineEnd.param;
                           if (eol == "\n") return std::string("LF");
                           if (eol == "\r\n") return std::string("CRLF");
                           if (eol == "\r") return std::string("CR");
                           return std::string("LFCR");
                         });

TEST_F(IniParserTest, NamesMatchInAnyCaseAndAroundBlanksUnlessCaseSensitive) {
  const std::string file = "[Chassis]\r\nVendor=Q\r\n[CHASSIS]\r\nModel=M\r\n";
  ASSERT_EQ(Parse(file), 0);
  EXPECT_EQ(Value("chassis", "VENDOR"), "Q");
  EXPECT_EQ(Value("  Chassis\t", " vendor "), "Q");
  EXPECT_EQ(Value("Chassis", "Model"), "M");  // one section

  ASSERT_EQ(Parse(file, true), 0);
  EXPECT_FALSE(Has("chassis", "Vendor"));
  EXPECT_FALSE(Has("Chassis", "vendor"));
  EXPECT_FALSE(Has(" Chassis", "Vendor"));
  EXPECT_EQ(Value("Chassis", "Vendor"), "Q");
  EXPECT_EQ(Value("CHASSIS", "Model"), "M");
}

TEST_F(IniParserTest, MixedLineEndsAndNulBytesEndLines) {
  static const char kBytes[] = "[S]\r\nA=1\n\nB=2\r\r\nC=3\0D=4\n\rE=5\r\n\r\nF=6";
  const std::string file(kBytes, sizeof kBytes - 1);
  ASSERT_EQ(Parse(file), 0);
  for (const char* key : {"A", "B", "C", "D", "E", "F"}) EXPECT_TRUE(Has("S", key)) << key;
  EXPECT_EQ(Value("S", "C"), "3");
  EXPECT_EQ(Value("S", "F"), "6");
}

struct tByteOrderCase {
  const char* name;
  std::string bytes;
  int32_t result;
};

void PrintTo(const tByteOrderCase& c, std::ostream* out) { *out << c.name; }

class IniByteOrderMarks : public IniParserTest, public testing::WithParamInterface<tByteOrderCase> {};

TEST_P(IniByteOrderMarks, Utf8MarkIsSkippedOthersAreRefused) {
  EXPECT_EQ(Parse(GetParam().bytes + "[S]\nK=v\n"), GetParam().result);
  EXPECT_EQ(Has("S", "K"), GetParam().result == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IniByteOrderMarks,
    testing::Values(tByteOrderCase{"None", "", 0}, tByteOrderCase{"Utf8", "\xEF\xBB\xBF", 0},
                    tByteOrderCase{"Utf16LE", "\xFF\xFE", kIniErrorUnsupportedEncoding},
                    tByteOrderCase{"Utf16BE", "\xFE\xFF", kIniErrorUnsupportedEncoding},
                    tByteOrderCase{"Utf32LE", std::string("\xFF\xFE\0\0", 4), kIniErrorUnsupportedEncoding},
                    tByteOrderCase{"Utf32BE", std::string("\0\0\xFE\xFF", 4), kIniErrorUnsupportedEncoding}),
    [](const testing::TestParamInfo<tByteOrderCase>& mark) { return std::string(mark.param.name); });

TEST_F(IniParserTest, FilesShorterThanAMarkParse) {
  for (const std::string& bytes : {std::string(), std::string("\xEF"), std::string("\xEF\xBB"), std::string("\xFF"),
                                  std::string("\xEF\xBB\xBF")}) {
    EXPECT_EQ(Parse(bytes), 0) << bytes.size();
  }
  EXPECT_EQ(Parse("\xEF\xBB\xBF[S]"), 0);
}

TEST_F(IniParserTest, LongLinesAreReadWhole) {
  const std::string value600(600, 'v');
  const std::string valueMegabyte(1 << 20, 'w');
  const std::string sectionName(3000, 's');
  ASSERT_EQ(Parse("[S]\r\nA=" + value600 + "\r\nB=" + valueMegabyte + "\nC=after\n[" + sectionName + "]\nK=" +
                  value600),
            0);
  EXPECT_EQ(Value("S", "A"), value600);
  EXPECT_EQ(Value("S", "B"), valueMegabyte);
  EXPECT_EQ(Value("S", "C"), "after");
  EXPECT_EQ(Value(sectionName.c_str(), "K"), value600);
  EXPECT_EQ(Value("S", "C"), "after");  // the value buffer shrinks back and still holds the text
}

TEST_F(IniParserTest, ManySectionsAndKeysParseAndStayInOrder) {
  std::string file;
  for (int i = 0; i < 20000; ++i) file += "[Section" + std::to_string(i) + "]\nKey=" + std::to_string(i) + "\n";
  for (int i = 0; i < 20000; ++i) file += "[section" + std::to_string(i) + "]\nOther=" + std::to_string(i) + "\n";
  file += "[Wide]\n";
  for (int i = 0; i < 20000; ++i) file += "K" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  for (int i = 0; i < 20000; i += 2) file += "k" + std::to_string(i) + "=again\n";
  ASSERT_EQ(Parse(file), 0);
  EXPECT_EQ(Value("Section0", "Key"), "0");
  EXPECT_EQ(Value("SECTION19999", "Other"), "19999");
  EXPECT_EQ(Value("Section12345", "Key"), "12345");
  EXPECT_EQ(Value("Wide", "K19998"), "again");
  EXPECT_EQ(Value("Wide", "K19999"), "19999");
}

TEST_F(IniParserTest, ContinuationKeysJoinRunsStartingAtLineOne) {
  ASSERT_EQ(Parse("[S]\r\n"
                  "Desc Line1=ab\r\n"
                  "Desc Line2=cd\r\n"
                  "Other Line7=ef\r\n"  // base names and order are not checked
                  "Stop=x\r\n"
                  "Lone Line2=gh\r\n"
                  "Next Line1=ij\r\n"
                  "Again Line1=kl\r\n"
                  "Again Line3=mn\r\n"
                  "Letters Line2x=op\r\n"
                  "Bare Line=qr\r\n"
                  "Big Line1=s\r\n"
                  "Big Line99999999999=t\r\n"
                  "Past Line1=w\r\n"
                  "Past Line2147483648=x\r\n"
                  "Max Line1=u\r\n"
                  "Max Line2147483647=v\r\n"),
            0);
  EXPECT_EQ(Value("S", "Desc"), "abcdef");
  EXPECT_FALSE(Has("S", "Desc Line1"));
  EXPECT_FALSE(Has("S", "Desc Line2"));
  EXPECT_FALSE(Has("S", "Other Line7"));
  EXPECT_EQ(Value("S", "Stop"), "x");
  EXPECT_EQ(Value("S", "Lone Line2"), "gh");  // no run without a first line
  EXPECT_EQ(Value("S", "Next"), "ij");        // a new first line starts a new run
  EXPECT_EQ(Value("S", "Again"), "klmn");
  EXPECT_EQ(Value("S", "Letters Line2x"), "op");
  EXPECT_EQ(Value("S", "Bare Line"), "qr");
  EXPECT_EQ(Value("S", "Big"), "s");  // a number beyond 32 bits is no continuation
  EXPECT_EQ(Value("S", "Big Line99999999999"), "t");
  EXPECT_EQ(Value("S", "Past"), "w");
  EXPECT_EQ(Value("S", "Past Line2147483648"), "x");
  EXPECT_EQ(Value("S", "Max"), "uv");
}

// Thousands of runs joined in one section, between plain keys: each joined
// key and each plain key is found afterwards, and no continued key by its
// own name, however the index had filed them.
TEST_F(IniParserTest, JoiningManyRunsKeepsEveryOtherKeyFound) {
  std::string text = "[S]\n";
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    text += "k" + n + "=" + n + "\nd" + n + " Line1=a" + n + "\nd" + n + " Line2=b\n";
  }
  ASSERT_EQ(Parse(text), 0);
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(Value("S", ("k" + n).c_str()), n);
    EXPECT_EQ(Value("S", ("d" + n).c_str()), "a" + n + "b");
    EXPECT_FALSE(Has("S", ("d" + n + " Line1").c_str()));
    EXPECT_FALSE(Has("S", ("d" + n + " Line2").c_str()));
  }
}

TEST_F(IniParserTest, DuplicateKeyKeepsTheFirstPlaceAndDuplicateSectionsMerge) {
  ASSERT_EQ(Parse("[S]\nA Line1=a\nA Line2=b\n[T]\nX=1\n[s]\nA Line1=c\n"), 0);
  EXPECT_EQ(Value("S", "A"), "cb");  // replaced in place, so still followed by Line2
  EXPECT_EQ(Value("T", "X"), "1");
}

struct tEscapeCase {
  const char* raw;
  std::string resolved;
};

void PrintTo(const tEscapeCase& c, std::ostream* out) { *out << Printable(c.raw); }

class IniEscapes : public IniParserTest, public testing::WithParamInterface<tEscapeCase> {};

TEST_P(IniEscapes, ResolveOnRead) {
  ASSERT_EQ(Parse(std::string("[S]\nK=") + GetParam().raw + "\n"), 0);
  const char* text = nullptr;
  ASSERT_EQ(GetIniValue(parser_, "S", "K", &text), kIniFound);
  EXPECT_EQ(std::string(text), GetParam().resolved);
}

INSTANTIATE_TEST_SUITE_P(Table, IniEscapes,
                         testing::Values(tEscapeCase{"\\x41", "A"}, tEscapeCase{"\\x4a\\x4A", "JJ"},
                                         tEscapeCase{"\\q", "q"}, tEscapeCase{"a\\nb", "a\nb"},
                                         tEscapeCase{"a\\tb", "a\tb"}, tEscapeCase{"a\\\\b", "a\\b"},
                                         tEscapeCase{"say \\\"hi\\\"", "say \"hi\""},
                                         tEscapeCase{"a\"b", "a\"b"},
                                         tEscapeCase{"\\xZZ", "\xEF"},  // 16 * -1 + -1, modulo 256
                                         tEscapeCase{"\\x4g", "?"},     // 16 * 4 + -1
                                         tEscapeCase{"ab\\x4", "ab"},   // cut short at the end
                                         tEscapeCase{"ab\\x", "ab"}, tEscapeCase{"ab\\", "ab"},
                                         tEscapeCase{"\\x00tail", ""}));

TEST_F(IniParserTest, NumbersAreReadFromTheRawValue) {
  ASSERT_EQ(Parse("[S]\nEscaped=\\x31\nPlain=12\n"), 0);
  int32_t number = 0;
  EXPECT_EQ(GetIniI32(parser_, "S", "Escaped", &number), kIniErrorNotI32);
  EXPECT_EQ(GetIniI32(parser_, "S", "Plain", &number), kIniFound);
  EXPECT_EQ(number, 12);
}

struct tNumberCase {
  const char* value;
  int32_t signedResult;
  int32_t signedValue;
  int32_t unsignedResult;
  uint32_t unsignedValue;
};

void PrintTo(const tNumberCase& c, std::ostream* out) { *out << Printable(c.value); }

class IniNumbers : public IniParserTest, public testing::WithParamInterface<tNumberCase> {};

TEST_P(IniNumbers, SignedAndUnsignedLimits) {
  const tNumberCase& c = GetParam();
  ASSERT_EQ(Parse(std::string("[S]\nN=") + c.value + "\n"), 0);
  int32_t i = 77;
  uint32_t u = 77;
  EXPECT_EQ(GetIniI32(parser_, "S", "N", &i), c.signedResult);
  EXPECT_EQ(i, c.signedResult == kIniFound ? c.signedValue : 77);
  EXPECT_EQ(GetIniU32(parser_, "S", "N", &u), c.unsignedResult);
  EXPECT_EQ(u, c.unsignedResult == kIniFound ? c.unsignedValue : 77u);
}

constexpr int32_t kNotI32 = kIniErrorNotI32;
constexpr int32_t kNotU32 = kIniErrorNotU32;

INSTANTIATE_TEST_SUITE_P(
    Table, IniNumbers,
    testing::Values(tNumberCase{"5", 1, 5, 1, 5}, tNumberCase{"\" 7\t\"", 1, 7, 1, 7}, tNumberCase{"+3", 1, 3, 1, 3},
                    tNumberCase{"-0", 1, 0, kNotU32, 0}, tNumberCase{"-12", 1, -12, kNotU32, 0},
                    tNumberCase{"-2147483648", 1, INT32_MIN, kNotU32, 0},
                    tNumberCase{"-2147483649", kNotI32, 0, kNotU32, 0},
                    tNumberCase{"2147483647", 1, INT32_MAX, 1, 2147483647u},
                    tNumberCase{"2147483648", kNotI32, 0, 1, 2147483648u},
                    tNumberCase{"4294967295", kNotI32, 0, 1, 4294967295u},
                    tNumberCase{"4294967296", kNotI32, 0, kNotU32, 0},
                    tNumberCase{"99999999999999999999999", kNotI32, 0, kNotU32, 0},
                    tNumberCase{"1 2", kNotI32, 0, kNotU32, 0}, tNumberCase{"--1", kNotI32, 0, kNotU32, 0},
                    tNumberCase{"+-1", kNotI32, 0, kNotU32, 0}, tNumberCase{"- 1", kNotI32, 0, kNotU32, 0},
                    tNumberCase{"+", kNotI32, 0, kNotU32, 0}, tNumberCase{"0x10", kNotI32, 0, kNotU32, 0},
                    tNumberCase{"12abc", kNotI32, 0, kNotU32, 0}, tNumberCase{"\"\"", 0, 0, 0, 0},
                    tNumberCase{"\"  \"", 0, 0, 0, 0}));

TEST_F(IniParserTest, MissingSectionOrKeyIsNotFound) {
  ASSERT_EQ(Parse("[S]\nK=1\n"), 0);
  const char* text = "untouched";
  int32_t i = 3;
  uint32_t u = 4;
  EXPECT_EQ(GetIniValue(parser_, "T", "K", &text), kIniNotFound);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(GetIniI32(parser_, "S", "L", &i), kIniNotFound);
  EXPECT_EQ(GetIniU32(parser_, "T", "K", &u), kIniNotFound);
  EXPECT_EQ(i, 3);
  EXPECT_EQ(u, 4u);
  EXPECT_EQ(FindIniKey(parser_, nullptr, "K"), kIniNotFound);
  EXPECT_EQ(FindIniKey(parser_, "S", nullptr), kIniNotFound);
}

TEST_F(IniParserTest, EachParseStartsFromAnEmptyTable) {
  ASSERT_EQ(Parse("[First]\nA=1\n"), 0);
  ASSERT_TRUE(Has("First", "A"));
  ASSERT_EQ(Parse("[Second]\nB=2\n"), 0);
  EXPECT_FALSE(Has("First", "A"));
  EXPECT_TRUE(Has("Second", "B"));
  EXPECT_EQ(ParseIniFile(parser_, qxtest::Wide(folder_.File("absent.ini")).c_str()), kIniErrorOpen);
  EXPECT_FALSE(Has("Second", "B"));
}

// Text in memory goes through the same rules as a file: the table of one is
// the table of the other, and a mark at the start is judged alike. The text
// is not terminated, so a read past its end would show under the sanitizer.
TEST_F(IniParserTest, TextInMemoryParsesAsAFileDoes) {
  static const char kNul[] = "[S]\r\nA=1\0B=2\n\rC=\\x41";
  const std::string texts[] = {qxtest::WithLineEnds(kLineRulesFile, "\r\n"), std::string(kNul, sizeof kNul - 1),
                               "\xEF\xBB\xBF[S]\nA=1", "\xFF\xFE[S]\nA=1", std::string("\0\0\xFE\xFF", 4), "\xEF\xBB",
                               ""};
  const char* const probes[][2] = {{"Main", "Plain"}, {"Main", "Last"}, {"Other", "Key"}, {"S", "A"},
                                   {"S", "B"},        {"S", "C"},       {"Main", "Orphan"}};
  for (const std::string& text : texts) {
    const int32_t fromFile = Parse(text);
    std::vector<std::optional<std::string>> fileValues;
    for (const auto& probe : probes) fileValues.push_back(Value(probe[0], probe[1]));
    const std::vector<char> exact(text.begin(), text.end());
    EXPECT_EQ(ParseIniText(parser_, exact.data(), exact.size()), fromFile) << Printable(text);
    for (size_t i = 0; i < std::size(probes); ++i) {
      EXPECT_EQ(Value(probes[i][0], probes[i][1]), fileValues[i]) << Printable(text) << " " << probes[i][1];
    }
  }
  EXPECT_EQ(ParseIniText(parser_, nullptr, 0), 0);
  EXPECT_EQ(ParseIniText(parser_, nullptr, 1), kIniErrorOpen);
  EXPECT_EQ(ParseIniText(nullptr, "[S]", 3), kIniErrorOpen);
}

// The whole file is read at once and cut up in place, so its last byte is
// where a name or value may be cut: every kind of last line reads whole
// without a terminator after it.
TEST_F(IniParserTest, LastLineWithoutTerminatorReadsWhole) {
  const struct {
    const char* last;
    const char* section;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {{"K=v", "S", "K", "v"},          {"K = \"quoted\"", "S", "K", "quoted"},
               {"K=a\\", "S", "K", "a"},        {"K=\\x41", "S", "K", "A"},
               {"Desc Line2=b", "S", "Desc", "ab"}, {"[T]", "T", "K", std::nullopt},
               {"K=", "S", "K", std::nullopt},  {"K=v   ", "S", "K", "v"}};
  for (const auto& c : cases) {
    ASSERT_EQ(Parse(std::string("[S]\r\nDesc Line1=a\r\n[T]\r\n[S]\r\n") + c.last), 0) << c.last;
    EXPECT_EQ(Value(c.section, c.key), c.value) << c.last;
  }
}

// Files around the sizes where a block-wise reader or a read that trusts the
// size would go wrong: the last key is whole and nothing beyond the file is
// read.
TEST_F(IniParserTest, FilesOfBlockAndPageSizesReadWhole) {
  for (const size_t size : {size_t{2083}, size_t{2084}, size_t{2085}, size_t{4095}, size_t{4096}, size_t{4097},
                            size_t{65536}}) {
    const std::string head = "[S]\r\nFirst=1\r\nFill=";
    const std::string last = "\r\nLast=end";
    const std::string fill(size - head.size() - last.size(), 'f');
    const std::string file = head + fill + last;
    ASSERT_EQ(file.size(), size);
    ASSERT_EQ(Parse(file), 0) << size;
    EXPECT_EQ(Value("S", "First"), "1") << size;
    EXPECT_EQ(Value("S", "Last"), "end") << size;
    EXPECT_EQ(Value("S", "Fill"), fill) << size;
  }
}

// Lines of every length from empty to 130 bytes, with blank lines, later "="
// signs and both line ends, in a text of 30 KB: each line's end and first
// "=" are found wherever the line lies, in a file and in memory.
TEST_F(IniParserTest, LinesOfEveryLengthAcrossATextOfManyRegions) {
  std::string text = "[S]\n";
  std::vector<std::pair<std::string, std::string>> keys;
  for (int i = 0; text.size() < 30000; ++i) {
    const std::string key = std::string(static_cast<size_t>(i % 3), ' ') + "k" + std::to_string(i);
    std::string value(static_cast<size_t>(i % 131), static_cast<char>('a' + i % 26));
    if (i % 7 == 0 && !value.empty()) value[value.size() / 2] = '=';  // a later "=" stays in the value
    text += key + (i % 5 == 0 ? " = " : "=") + value + (i % 2 == 0 ? "\r\n" : "\n");
    if (i % 11 == 0) text += std::string(static_cast<size_t>(i % 70), ' ') + (i % 2 == 0 ? "\r\n" : "\n");
    if (!value.empty()) keys.emplace_back("k" + std::to_string(i), value);
  }
  for (const bool fromFile : {true, false}) {
    ASSERT_EQ(fromFile ? Parse(text) : ParseIniText(parser_, text.data(), text.size()), 0);
    for (const auto& [key, value] : keys) EXPECT_EQ(Value("S", key.c_str()), value) << key;
  }
}

// The room for a text's records is guessed from its length: a short file
// with far more keys, sections, resolved and joined values than a
// description of its length holds still reads every one, from a file and
// from memory.
TEST_F(IniParserTest, ShortFilesWithManyRecordsReadWhole) {
  struct tProbe {
    std::string section, key, value;
  };
  enum tKind { kManyKeys, kManySections, kManyResolved };
  for (const tKind kind : {kManyKeys, kManySections, kManyResolved}) {
    std::string text = kind == kManySections ? "" : "[S]\n";
    std::vector<tProbe> probes;
    for (int i = 0; text.size() < 3900; ++i) {
      const std::string n = std::to_string(i);
      if (kind == kManyKeys) {
        text += "k" + n + "=" + n + "\n";
        probes.push_back({"S", "k" + n, n});
      } else if (kind == kManySections) {
        text += "[" + n + "]\nk=" + n + "\n";
        probes.push_back({n, "k", n});
      } else {
        text += "e" + n + "=\\x41\\tz\nd" + n + " Line1=a\nd" + n + " Line2=" + n + "\n";
        probes.push_back({"S", "e" + n, "A\tz"});
        probes.push_back({"S", "d" + n, "a" + n});
      }
    }
    ASSERT_LT(text.size(), 4096u);
    ASSERT_GT(probes.size(), 100u);
    for (const bool fromFile : {true, false}) {
      ASSERT_EQ(fromFile ? Parse(text) : ParseIniText(parser_, text.data(), text.size()), 0);
      for (const tProbe& probe : probes) {
        EXPECT_EQ(Value(probe.section.c_str(), probe.key.c_str()), probe.value) << probe.section << " " << probe.key;
      }
    }
  }
}

// A NUL byte inside a value ends its line there, as it ends any line: the
// rest of the line is a line of its own (here rejected: it has no equals
// sign, or it is a key line of its own).
TEST_F(IniParserTest, NulInsideAValueEndsTheLine) {
  static const char kBytes[] = "[S]\nA=ab\0cd\nB=\"x\0y\"\nC=1\0D=2\nE=\\x\0F";
  ASSERT_EQ(Parse(std::string(kBytes, sizeof kBytes - 1)), 0);
  EXPECT_EQ(Value("S", "A"), "ab");
  EXPECT_FALSE(Has("S", "cd"));
  EXPECT_EQ(Value("S", "B"), "\"x");  // the closing quote is on the next line
  EXPECT_EQ(Value("S", "C"), "1");
  EXPECT_EQ(Value("S", "D"), "2");
  EXPECT_EQ(Value("S", "E"), "");  // an escape cut short by the NUL
  EXPECT_FALSE(Has("S", "F"));
}

// A file that grows or shrinks after it was opened (and its size taken) is
// read to its end as it then is: nothing is lost, nothing read twice, and no
// byte beyond what the file holds is parsed.
TEST_F(IniParserTest, FileThatChangesSizeAfterOpeningIsReadAsItIsThen) {
  std::string grown = "[S]\nK=first\n";
  for (int i = 0; i < 3000; ++i) grown += "G" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  grown += "Last=grown";
  const struct {
    std::string before;
    std::string after;
    const char* key;
    const char* value;
  } cases[] = {{"[S]\nK=first\n", grown, "Last", "grown"},
               {"[S]\nK=first\nLong=" + std::string(5000, 'x') + "\n", "[S]\nK=short", "K", "short"},
               {"[S]\nK=v\n", "[S]\nK=w\n", "K", "w"}};
  for (const auto& c : cases) {
    const std::string path = qxtest::WriteBytes(folder_, "changing.ini", c.before);
    const nQXKAVO000::tOsFile file = nQXKAVO000::OsOpenFileForReading(qxtest::Wide(path).c_str());
    ASSERT_NE(file, nQXKAVO000::kNoFile);
    uint64_t size = 0;
    ASSERT_TRUE(nQXKAVO000::OsGetFileSize(file, &size));
    EXPECT_EQ(size, c.before.size());
    qxtest::WriteBytes(folder_, "changing.ini", c.after);
    EXPECT_EQ(ParseIniOpenFile(parser_, file, size), 0);
    nQXKAVO000::OsCloseFile(file);
    EXPECT_EQ(Value("S", c.key), c.value);
    EXPECT_EQ(Has("S", "Long"), false);
    EXPECT_EQ(Has("S", "G2999"), c.after == grown);
  }
  EXPECT_EQ(ParseIniOpenFile(parser_, nQXKAVO000::kNoFile, 0), kIniErrorOpen);
}

TEST_F(IniParserTest, UnopenableInputFails) {
  EXPECT_EQ(ParseIniFile(parser_, nullptr), kIniErrorOpen);
  EXPECT_EQ(ParseIniFile(nullptr, L"x.ini"), kIniErrorOpen);
  EXPECT_LT(ParseIniFile(parser_, qxtest::Wide(folder_.Path()).c_str()), 0);  // a folder
  FreeIniParser(nullptr);
}

// Bytes of every value, NULs and stray brackets included, never make the
// parser read or write outside its buffers (the sanitizer run checks that).
TEST_F(IniParserTest, BinaryGarbageParsesWithoutHarm) {
  uint32_t seed = 12345;
  std::string garbage = "[S]\nK=v\n";
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const char pick = "[]=;\\\"x \r\n\t\0A1"[(seed >> 16) % 14];
    garbage += ((seed >> 8) & 3) == 0 ? static_cast<char>(seed >> 24) : pick;
  }
  garbage += "\\x";
  ASSERT_EQ(Parse(garbage), 0);
  EXPECT_EQ(Value("S", "K"), "v");
  ASSERT_EQ(Parse(garbage, true), 0);
  EXPECT_EQ(Value("S", "K"), "v");
}

}  // namespace
}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
