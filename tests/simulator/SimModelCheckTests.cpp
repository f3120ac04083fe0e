// The simulator's word on a model that is valid JSON but not what its author
// meant: each mistake named by its path inside the model, and no word at all
// on the models this project ships and documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/common/SimModelCheck.h"
#include "tests/support/TestEnvironment.h"

namespace qxsim {
namespace {

// Hands system models, given as JSON text, to ModelMistakes and compares the list of sentences it
// returns with the expected one. The parameterised cases go from the table through MistakesOf to
// one whole-list comparison, while the two plain tests expect an empty list, first for a model
// written to hold the allowed forms and then for the project's own files and README examples.
// MistakesOf lets the parser throw on text that is not JSON, so a broken test model ends its test
// with an exception instead of passing for a model with a mistake. Comments in the model are
// skipped, as the shipped and documented models may hold them.
std::vector<std::string> MistakesOf(const std::string& modelJson) {
  return ModelMistakes(tJson::parse(modelJson, nullptr, true, /*ignore_comments=*/true));
}

// One model and the sentences expected for it, in the order they are returned. The name becomes
// the last part of the test's name, so it has to be unique in the table and made of letters,
// digits or underscores.
struct tMistakeCase {
  const char* name;
  std::string model;
  std::vector<std::string> mistakes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// tMistakeCase. Without it a failing case would be shown as the raw bytes of the struct instead of
// its model.
void PrintTo(const tMistakeCase& item, std::ostream* out) { *out << item.model; }

class ModelMistake : public testing::TestWithParam<tMistakeCase> {};

// The vectors are compared whole, so a further mistake, another order or a changed word in a
// message fails the case just as a missing mistake does.
TEST_P(ModelMistake, IsNamedByItsPathInTheModel) { EXPECT_EQ(MistakesOf(GetParam().model), GetParam().mistakes); }

// A bus whose chassis manager has the given members.
std::string ManagerWith(const std::string& members) {
  // The members are pasted in as they are, after a comma and without braces of their own. An empty
  // text would leave that comma dangling and the parse would throw. What is passed here shows up
  // in the messages under smbus.buses[0].devices[0].
  return R"({"smbus": {"buses": [{"name": "QXSMBUS::CHASSIS1", "devices": [{"type": "chassisManager", )" + members +
         "}]}]}}";
}

// Only the text is a mistake here; the number for +5V beside it has to pass without a word. The
// key +12V shows the path's other notation, a quoted name in brackets instead of a name after a
// dot.
const std::string kTwelve = ManagerWith(R"("rails": {"+12V": "twelve", "+5V": 5.0})");
// The plain number at index 0 is a valid reading, so the path has to name index 1. The swapped
// letters get no suggestion, unlike resourcename in the table, which differs from the known key
// only in letter case.
const std::string kDrift = ManagerWith(R"("temperatures": [25.0, {"base": 40, "drfit": 2}])");
// One text more than the three allowed. The message names the list as a whole and gives its length
// instead of pointing at the fourth entry.
const std::string kFourTexts = ManagerWith(R"("identification": ["a", "b", "c", "d"])");
// Two mistakes in one fan: 8 is just past the highest position, 7, and the flag is a text. Both
// have to be reported, so the check may not stop at the first one.
const std::string kFanAtEight = ManagerWith(R"("fans": [{"position": 8, "rpm": 2000, "failed": "no"}])");

// The expected lists also fix the order of the sentences. Missing keys come before wrong values,
// as pci.function does before pci.bus, and members follow in sorted order of their keys, not as
// written: attribute is reported before result although the model gives result first. List indexes
// count from 0, so components[2] is the third. A fault given as a single object has no index in
// its path (QXSMBusLock.result), while one inside a list has (QXSMBusLock[0].status).
INSTANTIATE_TEST_SUITE_P(
    Models, ModelMistake,
    testing::Values(
        tMistakeCase{"AReadingGivenAsText",
                     kTwelve,
                     {"smbus.buses[0].devices[0].rails[\"+12V\"]: wrong type: expected a number, a function of time "
                      "{\"base\", \"drift\", \"period\", \"noise\", \"seed\"} or {\"error\": code}, found \"twelve\""}},
        tMistakeCase{"AKeyInTheWrongLetterCase",
                     R"({"components": [{"handle": 1, "kind": 2}, {"handle": 2, "kind": 2},
                                        {"handle": 3, "kind": 2, "resourcename": "PXI1"}]})",
                     {"components[2].resourcename: unknown key; did you mean \"resourceName\"?"}},
        tMistakeCase{"AMissingHandle",
                     R"({"components": [{"kind": 2, "resourceName": "PXI1"}]})",
                     {"components[0].handle: missing required key"}},
        tMistakeCase{"AHandleOfZero",
                     R"({"components": [{"handle": 0, "kind": 2}]})",
                     {"components[0].handle: wrong value: expected a handle other than 0, found 0"}},
        tMistakeCase{"AnUnknownSection", R"({"component": []})", {"component: unknown key"}},
        tMistakeCase{"ASectionOfTheWrongType",
                     R"({"cmc": {"address": "10.1.2.3"}})",
                     {"cmc: wrong type: expected a list, found {\"address\":\"10.1.2.3\"}"}},
        tMistakeCase{"AMisspelledMemberOfAFunctionOfTime",
                     kDrift,
                     {"smbus.buses[0].devices[0].temperatures[1].drfit: unknown key"}},
        tMistakeCase{"AnUnknownDeviceType",
                     R"({"smbus": {"buses": [{"name": "B", "devices": [{"type": "sensor", "temperature": 40}]}]}})",
                     {"smbus.buses[0].devices[0].type: wrong value: expected \"temperatureSensor\", \"switch\", "
                      "\"chassisManager\" or \"chassisManagerSecondary\", found \"sensor\""}},
        tMistakeCase{"AMemberOfAnotherDeviceType",
                     R"({"smbus": {"buses": [{"name": "B", "devices": [{"type": "switch", "temperature": 40}]}]}})",
                     {"smbus.buses[0].devices[0].temperature: unknown key"}},
        tMistakeCase{"ABusWithoutName",
                     R"({"smbus": {"buses": [{"devices": []}]}})",
                     {"smbus.buses[0].name: missing required key"}},
        tMistakeCase{"TooManyIdentificationTexts",
                     kFourTexts,
                     {"smbus.buses[0].devices[0].identification: wrong value: expected a list of at most 3, found "
                      "\"a list of 4\""}},
        tMistakeCase{"AFanBeyondTheMaskAndAFlagAsText",
                     kFanAtEight,
                     {"smbus.buses[0].devices[0].fans[0].failed: wrong type: expected true or false, found \"no\"",
                      "smbus.buses[0].devices[0].fans[0].position: wrong value: expected a whole number from 0 to 7, "
                      "found 8"}},
        tMistakeCase{"AThresholdBeyondOneSignedByte",
                     R"({"smbus": {"buses": [{"name": "B", "devices": [{"type": "chassisManagerSecondary",
                         "temperatures": [{"value": 35.5, "upper": 130}]}]}]}})",
                     {"smbus.buses[0].devices[0].temperatures[0].upper: wrong value: expected whole degrees (a whole "
                      "number from -128 to 127), found 130"}},
        tMistakeCase{"APciNumberAboveOneByte",
                     R"({"components": [{"handle": 1, "kind": 512, "pci": {"bus": 300, "device": 0}}]})",
                     {"components[0].pci.function: missing required key",
                      "components[0].pci.bus: wrong value: expected a whole number from 0 to 255, found 300"}},
        tMistakeCase{"AnAttributeKeyThatIsNoNumber",
                     R"({"cmc": [{"address": "10.1.2.3", "attributes": {"fanSpeed": 2400, "0x20000200": [1, [2]]}}]})",
                     {"cmc[0].attributes.0x20000200[1]: wrong type: expected a text, a number, a function of time "
                      "{\"base\", \"drift\", \"period\", \"noise\", \"seed\"} or {\"error\": code}, found [2]",
                      "cmc[0].attributes.fanSpeed: unknown key; the keys here are numbers such as \"257\" or "
                      "\"0x101\""}},
        tMistakeCase{"AControllerWithoutAddress",
                     R"({"cmc": [{"attributes": {}}]})",
                     {"cmc[0].addresses: missing required key (\"address\" or \"addresses\": a controller needs one "
                      "to be reached)"}},
        tMistakeCase{"AFailureWithoutCode",
                     R"({"finder": [{"product": {"error": "none"}}]})",
                     {"finder[0].product.error: wrong type: expected a status code (a whole number from -2147483648 "
                      "to 2147483647), found \"none\""}},
        tMistakeCase{"AnUnknownEntryPoint",
                     R"({"faults": {"QxCmcApi_GetAtributeU32": [{"result": -1}]}})",
                     {"faults.QxCmcApi_GetAtributeU32: unknown key; no stand-in has an entry point of that name"}},
        tMistakeCase{"AFilterTheEntryPointDoesNotHave",
                     R"({"faults": {"QxCmcApi_OpenSession": [{"result": -319006, "adress": "10.1.2.3"}]}})",
                     {"faults.QxCmcApi_OpenSession[0].adress: unknown key; the filters of QxCmcApi_OpenSession are "
                      "address"}},
        tMistakeCase{"AFilterOfAnEntryPointWithoutFilters",
                     R"({"faults": {"QxPxiCfgApi_Initialize": {"result": -1, "session": 1}}})",
                     {"faults.QxPxiCfgApi_Initialize.session: unknown key; QxPxiCfgApi_Initialize takes no filters"}},
        tMistakeCase{"ARuleWithoutResultOrDelay",
                     R"({"faults": {"QXSMBusLock": {"times": 1}}})",
                     {"faults.QXSMBusLock.result: missing required key (or \"delayMs\")"}},
        tMistakeCase{"AStoredStatusOutsideTheConfigurationLibrary",
                     R"({"faults": {"QXSMBusLock": [{"result": -1, "status": {"code": 0}}]}})",
                     {"faults.QXSMBusLock[0].status: unknown key; only the PXI configuration library's entry points "
                      "store a status"}},
        tMistakeCase{"AResultThatIsNoCode",
                     R"({"faults": {"QxPxiCfgApi_GetAttribute": [{"result": -1.5, "attribute": [257, 1.5]}]}})",
                     {"faults.QxPxiCfgApi_GetAttribute[0].attribute: wrong type: expected a whole number, a text or "
                      "a list of them, found [257,1.5]",
                      "faults.QxPxiCfgApi_GetAttribute[0].result: wrong type: expected a status code (a whole number "
                      "from -2147483648 to 2147483647), found -1.5"}}),
    [](const testing::TestParamInfo<tMistakeCase>& param) { return std::string(param.param.name); });

// Every form the model's documentation allows, each where it may stand.
TEST(ModelCheck, SaysNothingOfTheFormsTheModelAllows) {
  // Numbers stand here both as JSON numbers and as decimal or hexadecimal texts, and an error
  // object may take the place of a value. The finder section is an object with items, where the
  // table above gives it as a plain list, and the faults appear both as a list of rules and as a
  // single rule. The device type is accepted as TemperatureSensor with a capital T, although the
  // keys are strict about letter case. A newly allowed form belongs in this model too, or nothing
  // here would notice its being refused.
  const char* model = R"({
    "components": [
      {"handle": "0x100", "kind": "2", "vendor": {"error": -1074}, "model": "PXIe-1092", "resourceName": "PXI1",
       "monitorable": true, "systemModule": "QXSMBUS::CHASSIS1", "attributes": {"300": "text", "0x12D": 5, "7": false},
       "pci": {"bus": "0x07", "device": 15, "function": 0}, "chassis": 256}],
    "smbus": {"buses": [{"name": "B", "systemModule": {"vendorId": "0xF0E1", "deviceId": 1441, "version": 1},
      "attributes": {"0x20004": {"error": -5}, "1001": 1},
      "devices": [
        {"type": "TemperatureSensor", "address": "0x98", "temperature": {"error": -4}, "pec": "Required",
         "behindSwitch": false, "registers": {"0x01": -2, "16": "0x80", "2": {"text": "x"}, "3": {"error": -1}}},
        {"type": "switch", "channel": 4, "sensorChannel": 5},
        {"type": "chassisManager", "identification": ["Quovix"], "rails": {"-12V": {"base": -12, "noise": 0.1}},
         "temperatures": [{"base": 30}], "fans": [{"position": 7, "tachometer": 0, "speedReadable": false}]},
        {"type": "chassisManagerSecondary",
         "temperatures": [33.0, {"error": -1}, {"value": {"error": -2}, "upper": {"error": -3}, "lower": -128}]}]}]},
    "pxisa": {"modules": [{"vendor": "Acme", "model": "AX-1000", "count": 0, "bus": "B", "module": "SM0"}]},
    "cmc": [{"address": "10.1.2.3", "writable": ["0x20000211"],
             "attributes": {"0x20000000": 1, "0x40100002": [{"base": 31.0, "drift": 1.5}, {"error": -313116}, "t"]}}],
    "finder": {"list": 0, "items": [{"handle": 5, "product": "0xF001", "bus": 7, "device": 15, "function": 0,
                                     "attributes": {"0xF0010258": null, "0xF001044C": [12.1, {"base": 1}]}},
                                    {"error": -7, "product": 1}]},
    "faults": {
      "QxPxiCfgApi_GetAttribute": [{"result": "-313032", "after": 1, "times": "2", "attribute": ["0x101", 274],
                                    "status": {"code": 0, "component": "cfg", "file": "f.c", "line": 7}}],
      "QXSMBusReadWord": {"delayMs": 10, "bus": "b", "address": "0x58", "command": 34},
      "nQXTORVELFINDER100_setU32Attribute": {"result": -1}}
  })";
  // One comparison serves the whole model, since a failure prints the returned sentences and each
  // of them carries the path of the refused form.
  EXPECT_EQ(MistakesOf(model), std::vector<std::string>{});
}

// Takes a path relative to the project's top folder. The two steps up hold only while the fixtures
// folder lies two levels below it, as tests/fixtures does.
std::string SourceFile(const std::string& relative) {
  return qxtest::ReadTextFile(qxtest::FixturePath("../../" + relative));
}

// The JSON examples of the simulator's README; a fragment such as
// "smbus": {...} is taken as a model of that one section.
std::vector<std::string> ReadmeExamples() {
  // Collects the text between each opening json fence and the next closing fence, in the order of
  // the README.
  const std::string readme = SourceFile("sim/README.md");
  std::vector<std::string> examples;
  // The line break is part of the search text, so a fence with anything more after the word json
  // is not taken as an example.
  const std::string opening = "```json\n";
  for (size_t start = readme.find(opening); start != std::string::npos; start = readme.find(opening, start)) {
    start += opening.size();
    // The search text starts with a line break, so the example ends before its last one. With no
    // closing fence, end is npos: substr then takes the rest of the file, and the next find from
    // npos ends the loop.
    const size_t end = readme.find("\n```", start);
    std::string example = readme.substr(start, end - start);
    // Only the first character decides: a fragment that opens with a quote gets braces, whereas
    // one that opens with a blank or a comment would stay bare and fail to parse. For an empty
    // example, index 0 gives the terminating null character, so nothing is wrapped.
    if (example[0] == '"') example = "{" + example + "}";
    examples.push_back(example);
    // Going on from the closing fence keeps the search out of the example just taken.
    start = end;
  }
  return examples;
}

TEST(ModelCheck, SaysNothingOfTheModelsThisProjectShipsAndDocuments) {
  // Each pair holds a name for the failure message and the model's text.
  std::vector<std::pair<std::string, std::string>> models = {
      {"sim/demo/system.json", SourceFile("sim/demo/system.json")},
      {"tests/fixtures/halvekmon/steady-system.json", SourceFile("tests/fixtures/halvekmon/steady-system.json")},
  };
  const std::vector<std::string> examples = ReadmeExamples();
  // Without this lower bound, a change in how the README marks its examples would leave the list
  // empty and the test would pass having checked none of them.
  EXPECT_GE(examples.size(), 4u) << "the README's examples were not found";
  // Examples are numbered from 1, so the name in a failure can be counted off in the README.
  for (size_t i = 0; i < examples.size(); ++i) models.push_back({"sim/README.md example " + std::to_string(i + 1), examples[i]});
  for (const auto& model : models) {
    SCOPED_TRACE(model.first);
    // An empty text would only make the parser throw. This assertion fails with the model's name
    // instead, and it ends the whole test, so the models after it are not checked in that run.
    ASSERT_FALSE(model.second.empty());
    EXPECT_EQ(MistakesOf(model.second), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace qxsim
