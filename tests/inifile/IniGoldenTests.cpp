// The golden dumps of tests/fixtures/iniparser replayed: every text parsed in
// both name modes, from memory and (a stored text) from a file, must give
// every lookup the result recorded when the dump was made. A difference shows
// the entry, the mode and the first line that differs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pxidrivertools/inifile/IniParser.h"
#include "tests/inifile/IniGoldenDump.h"
#include "tests/inifile/IniTestFiles.h"
#include "tests/inifile/IniTextGenerator.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {

// The first line where two blocks differ, both versions.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  const size_t lineStart = expected.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t from = lineStart == std::string::npos || at == 0 ? 0 : lineStart + 1;
  const auto lineAt = [from](const std::string& block) {
    const size_t end = block.find('\n', from);
    return from >= block.size() ? std::string("(nothing)") : block.substr(from, end - from);
  };
  return "expected: " + lineAt(expected) + "\n  actual: " + lineAt(actual);
}

std::string FileBlock(const qxtest::TemporaryFolder& folder, const std::string& text, bool caseSensitive) {
  const std::string path = qxtest::WriteBytes(folder, "golden.ini", text);
  tIniParser* parser = CreateIniParser();
  SetIniCaseSensitive(parser, caseSensitive ? 1 : 0);
  const int32_t parsed = ParseIniFileUtf8(parser, path.c_str());
  std::string block = std::string(caseSensitive ? "s " : "i ") + std::to_string(parsed) + "\n" +
                      qxtest::LookupLines(parser, qxtest::LookupPairs(text));
  FreeIniParser(parser);
  return block;
}

class IniGoldenDumps : public testing::TestWithParam<const char*> {};

TEST_P(IniGoldenDumps, EveryLookupGivesItsRecordedResult) {
  std::vector<qxtest::tGoldenEntry> entries;
  std::string error;
  ASSERT_TRUE(qxtest::ReadGoldenFile(qxtest::FixturePath(std::string("iniparser/") + GetParam()), &entries, &error))
      << error;
  ASSERT_FALSE(entries.empty());
  qxtest::TemporaryFolder folder;
  int failures = 0;
  for (const qxtest::tGoldenEntry& entry : entries) {
    std::string text = entry.text;
    if (entry.generated) {
      text = qxtest::GeneratedIniText(std::strtoull(entry.name.c_str() + entry.name.rfind(' ') + 1, nullptr, 10));
      ASSERT_TRUE(text.size() == entry.length && qxtest::Fnv1a(text) == entry.hash)
          << entry.name << ": the generator no longer makes the text the dump was made from";
    }
    for (const bool caseSensitive : {false, true}) {
      const std::string& expected = entry.blocks[caseSensitive ? 1 : 0];
      const std::string fromText = qxtest::ModeBlock(text, caseSensitive);
      const std::string fromFile = entry.generated ? fromText : FileBlock(folder, text, caseSensitive);
      for (const std::string* actual : {&fromText, &fromFile}) {
        if (*actual == expected) continue;
        ADD_FAILURE() << entry.name << (caseSensitive ? ", names byte for byte" : ", names in any case")
                      << (actual == &fromText ? ", from memory" : ", from a file") << ":\n  "
                      << FirstDifference(expected, *actual) << "\n  text: " << qxtest::Escaped(text.substr(0, 400));
        ASSERT_LT(++failures, 10) << "more entries differ";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Dumps, IniGoldenDumps,
                         testing::Values("fuzz-corpora.dump", "description-files.dump", "test-texts.dump",
                                         "generated.dump"),
                         [](const testing::TestParamInfo<const char*>& dump) {
                           std::string name;
                           for (const char* c = dump.param; *c != '\0' && *c != '.'; ++c) {
                             if (*c != '-') name += *c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
