// Without a UTF-8 locale (LANG=C, or on Windows a console code page that is
// not UTF-8) halvekmon writes ASCII only, in every mode: "C" for degrees,
// "->" for the arrow, "?" for other characters of the hardware's names, and
// JSON keeps them as \u escapes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/halvekmon/MonitorProcess.h"
#include "tests/halvekmon/SteadyModel.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Names beyond ASCII, as a chassis with a German firmware gives them.
json ModelWithGermanNames() {
  json model = SteadyModel();
  model["cmc"][0]["attributes"]["0x10100001"] = {"Zuluft S\u00fcd", "Abluft"};
  model["cmc"][0]["attributes"]["0x10100201"] = {"L\u00fcfter 1", "L\u00fcfter 2", "L\u00fcfter \U0001F300"};
  return model;
}

const std::vector<std::vector<std::string>> kEveryMode = {
    {"--network", "10.1.2.3"},
    {"--network", "10.1.2.3", "--format", "json"},
    {"--network", "10.1.2.3", "--format", "prometheus"},
    {"--network", "10.1.2.3", "--check"},
    {"--network", "10.1.2.3", "--check", "--sensor", "Zuluft*", "--warning", "20"},
    {"--set", "10.1.2.3", "fan", "1", "percent", "60"},
    {"--set", "10.1.2.3", "fan", "L\u00fcfter 2", "percent", "60", "--format", "json"},
    {"--set", "10.1.2.3", "fan", "L\u00fcfter 9", "percent", "60"},
    {"Kammer\u00e9"},
    {"--help"},
};

std::string Above127(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) > 127) return text.substr(i > 40 ? i - 40 : 0, 80);
  }
  return "";
}

struct tLocaleCase {
  const char* name;
  std::optional<std::string> lcAll;
  std::optional<std::string> lang;
};

// Without LC_ALL, LC_CTYPE and LANG, Linux takes the C locale and Windows
// the console's code page, which for a console of its own is not UTF-8.
const tLocaleCase kAsciiLocales[] = {
    {"LcAllC", "C", "C.UTF-8"},
    {"LangC", std::nullopt, "C"},
    {"NoLocaleAtAll", std::nullopt, std::nullopt},
};

void PrintTo(const tLocaleCase& localeCase, std::ostream* out) { *out << localeCase.name; }

class AsciiLocaleTest : public ::testing::TestWithParam<tLocaleCase> {
 protected:
  void SetUp() override {
    SetOrRemoveEnvironment("LC_ALL", GetParam().lcAll);
    SetOrRemoveEnvironment("LC_CTYPE", std::nullopt);
    SetOrRemoveEnvironment("LANG", GetParam().lang);
  }
};

TEST_P(AsciiLocaleTest, EveryModeWritesAsciiOnly) {
  SimulatedSystem system(ModelWithGermanNames().dump());
  for (const std::vector<std::string>& arguments : kEveryMode) {
    const tToolRun run = RunHalvekmon(arguments);
    SCOPED_TRACE(arguments.back());
    EXPECT_EQ(Above127(run.out), "");
    EXPECT_EQ(Above127(run.err), "");
  }
}

// The names of the first part's readings of one group, in the JSON output.
std::vector<std::string> NamesInGroup(const json& document, const std::string& group) {
  std::vector<std::string> names;
  for (const json& reading : document.at("parts").at(0).at("readings")) {
    if (reading.at("group") == group) names.push_back(reading.at("name"));
  }
  return names;
}

TEST_P(AsciiLocaleTest, DegreesAreCAndTheArrowIsDashGreater) {
  SimulatedSystem system(ModelWithGermanNames().dump());
  const tToolRun table = RunHalvekmon({"--network", "10.1.2.3"});
  EXPECT_THAT(table.out, HasSubstr("Zuluft S?d"));
  EXPECT_THAT(table.out, HasSubstr("+31.0 C "));
  const tToolRun set = RunHalvekmon({"--set", "10.1.2.3", "fan", "1", "percent", "60"});
  EXPECT_EQ(set.out, "10.1.2.3 L?fter 1: setpoint 50 % -> 60 %\n");
  // JSON loses nothing: the escapes stand for the same text.
  const json document = json::parse(RunHalvekmon({"--network", "10.1.2.3", "--format", "json"}).out);
  EXPECT_EQ(NamesInGroup(document, "temperature"), (std::vector<std::string>{"Zuluft S\u00fcd", "Abluft"}));
  EXPECT_EQ(NamesInGroup(document, "fan"),
            (std::vector<std::string>{"L\u00fcfter 1", "L\u00fcfter 2", "L\u00fcfter \U0001F300"}));
}

INSTANTIATE_TEST_SUITE_P(Locales, AsciiLocaleTest, ::testing::ValuesIn(kAsciiLocales),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Utf8Locale, KeepsTheDegreeSignTheArrowAndTheNames) {
  SetEnvironment("LC_ALL", "C.UTF-8");
  SimulatedSystem system(ModelWithGermanNames().dump());
  const tToolRun table = RunHalvekmon({"--network", "10.1.2.3"});
  EXPECT_THAT(table.out, HasSubstr("Zuluft S\u00fcd"));
  EXPECT_THAT(table.out, HasSubstr("+31.0 \u00b0C "));
  const tToolRun set = RunHalvekmon({"--set", "10.1.2.3", "fan", "1", "percent", "60"});
  EXPECT_EQ(set.out, "10.1.2.3 L\u00fcfter 1: setpoint 50 % \u2192 60 %\n");
}

}  // namespace
}  // namespace qxtest
