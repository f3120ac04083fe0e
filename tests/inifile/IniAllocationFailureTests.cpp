// Running out of memory at each allocation of a parse and of a load in turn,
// with values whose escapes are resolved and continued values joined while
// the text is parsed: a parse either succeeds with every value readable or
// fails as out of memory, and a load either succeeds the same way or records
// a failure. Never a load that succeeds with a value that cannot be read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pxidrivertools/inifile/IniParser.h"
#include "pxidrivertools/inifile/cIniFile.h"
#include "tests/inifile/IniTestFiles.h"
#include "tests/support/AllocationFailure.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {

const std::string kLongRaw = std::string(150, 'a') + "\\x41" + std::string(150, 'b');

const struct {
  const char* key;
  std::string raw;
  std::string value;
} kValues[] = {
    {"Long", kLongRaw, std::string(150, 'a') + "A" + std::string(150, 'b')},
    {"Short", "a\\tb", "a\tb"},
    {"Plain", "v", "v"},
};

std::string Text() {
  std::string text = "[S]\r\n";
  for (const auto& value : kValues) text += std::string(value.key) + "=" + value.raw + "\r\n";
  return text + "Joined Line1=x\\\r\nJoined Line2=ny\r\n";
}

class IniAllocationFailure : public testing::Test {
 protected:
  IniAllocationFailure() : text_(Text()), path_(qxtest::WriteBytes(folder_, "escapes.ini", text_)) {}

  qxtest::TemporaryFolder folder_;
  std::string text_;
  std::string path_;
};

// Every value of the text, through the parser; false names the first that
// does not read as it should.
testing::AssertionResult EveryValueReads(tIniParser* parser) {
  const char* text = nullptr;
  for (const auto& value : kValues) {
    if (GetIniValue(parser, "S", value.key, &text) != kIniFound || value.value != text) {
      return testing::AssertionFailure() << value.key << " does not read";
    }
  }
  if (GetIniValue(parser, "S", "Joined", &text) != kIniFound || std::string(text) != "x\ny") {
    return testing::AssertionFailure() << "Joined does not read";
  }
  return testing::AssertionSuccess();
}

TEST_F(IniAllocationFailure, AParseSucceedsWithEveryValueOrFailsAsOutOfMemory) {
  for (const bool fromFile : {false, true}) {
    bool reached = true;
    for (uint64_t nth = 1; reached; ++nth) {
      tIniParser* parser = CreateIniParser();
      ASSERT_NE(parser, nullptr);
      int32_t parsed = 0;
      reached = qxtest::WithNthAllocationFailing(nth, [&] {
        parsed = fromFile ? ParseIniFileUtf8(parser, path_.c_str()) : ParseIniText(parser, text_.data(), text_.size());
      });
      if (parsed == 0) {
        EXPECT_TRUE(EveryValueReads(parser)) << "allocation " << nth << " failing, from a file: " << fromFile;
      } else {
        EXPECT_EQ(parsed, kIniErrorOutOfMemory) << "allocation " << nth << ", from a file: " << fromFile;
      }
      FreeIniParser(parser);
    }
  }
}

TEST_F(IniAllocationFailure, ALoadSucceedsWithEveryValueOrRecordsAFailure) {
  bool reached = true;
  for (uint64_t nth = 1; reached; ++nth) {
    cIniFile ini;
    tStatus status = FreshStatus();
    reached = qxtest::WithNthAllocationFailing(nth, [&] { ini.Load(path_.c_str(), 0, status); });
    if (status.code < 0) {
      EXPECT_TRUE(status.code == QXHALVEK_ERROR_OUT_OF_MEMORY || status.code == QXHALVEK_ERROR_INI_PARSER_CREATE ||
                  status.code == QXHALVEK_ERROR_FILE_UNREADABLE)
          << "allocation " << nth << " failing: " << status.code;
      continue;
    }
    for (const auto& value : kValues) {
      std::string out;
      tStatus read = FreshStatus();
      ini.GetString("S", value.key, out, read);
      EXPECT_EQ(read.code, 0) << value.key << " after allocation " << nth << " failed";
      EXPECT_EQ(out, value.value) << value.key << " after allocation " << nth << " failed";
    }
  }
}

}  // namespace
}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
