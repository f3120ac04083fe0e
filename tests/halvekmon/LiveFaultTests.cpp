// Parts lost while halvekmon runs: the exporter and --watch on the demo
// system, with its model changed under them in one step (a new file renamed
// over the old). A lost part is down within two passes with the code that
// says why, the other parts read on, no series or reading carries a name the
// part did not have, and once the model is mended the part is up again with
// its own names, without a restart. Each change of a part's state is one line
// on standard error, never one per pass. Under Wine as well.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "tests/halvekmon/DemoFaults.h"
#include "tests/halvekmon/HttpClient.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestRegistry.h"

namespace qxtest {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Generous: a Wine process under load may take long to start or to read.
constexpr std::chrono::seconds kBound(90);

// ---- What the exporter serves -----------------------------------------------

struct tSample {
  std::string family;
  std::map<std::string, std::string> labels;
  std::string value;
};

std::vector<tSample> ParseExposition(const std::string& text) {
  std::vector<tSample> samples;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    tSample sample;
    size_t at = line.find_first_of("{ ");
    sample.family = line.substr(0, at);
    if (at != std::string::npos && line[at] == '{') {
      while (line[++at] != '}') {
        const size_t equals = line.find('=', at);
        const std::string name = line.substr(at, equals - at);
        std::string value;
        for (at = equals + 2; line[at] != '"'; ++at) value += line[at] == '\\' ? line[++at] : line[at];
        sample.labels[name] = value;
        if (line[at + 1] == ',') ++at;
      }
      ++at;
    }
    sample.value = line.substr(at + 1);
    samples.push_back(sample);
  }
  return samples;
}

// The value of the one sample of `family` whose labels include `labels`, or "".
std::string ValueOf(const std::vector<tSample>& samples, const std::string& family,
                    const std::map<std::string, std::string>& labels = {}) {
  for (const tSample& sample : samples) {
    if (sample.family != family) continue;
    bool matches = true;
    for (const auto& [name, value] : labels) {
      matches = matches && sample.labels.count(name) && sample.labels.at(name) == value;
    }
    if (matches) return sample.value;
  }
  return "";
}

// resource → the sensor names its series carry.
std::map<std::string, std::set<std::string>> SensorNames(const std::vector<tSample>& samples) {
  std::map<std::string, std::set<std::string>> names;
  for (const tSample& sample : samples) {
    if (sample.labels.count("sensor")) names[sample.labels.at("resource")].insert(sample.labels.at("sensor"));
  }
  return names;
}

std::set<std::string> PartsUp(const std::vector<tSample>& samples) {
  std::set<std::string> up;
  for (const tSample& sample : samples) {
    if (sample.family == "halvek_up" && sample.value == "1") up.insert(sample.labels.at("resource"));
  }
  return up;
}

// ---- What --watch writes ------------------------------------------------------

const json* PartIn(const json& look, const std::string& resource) {
  for (const json& part : look.at("parts")) {
    if (part.at("resource") == resource) return &part;
  }
  return nullptr;
}

// resource → the names of its readings.
std::map<std::string, std::set<std::string>> ReadingNames(const json& look) {
  std::map<std::string, std::set<std::string>> names;
  for (const json& part : look.at("parts")) {
    for (const json& reading : part.at("readings")) {
      names[part.at("resource")].insert(reading.at("name").is_string() ? reading.at("name").get<std::string>() : "");
    }
  }
  return names;
}

// The lines of a standard error that start with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
  }
  return found;
}

double UnixSecondsNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// What a line says of its part's state: "down", "up again", "not monitored".
std::string StateSaid(const std::string& line) {
  const size_t start = line.find(": ") + 2;
  return line.substr(start, line.find(':', start) - start);
}

// The exporter and a JSON watch on the demo system, both on every part it has.
class LiveSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseRegistryText(folder_.File("demo.reg"), ResourceManagerKeyText(FixturePath("../../sim/demo/descriptions")));
    system_ = std::make_unique<SimulatedSystem>(DemoModel().dump());
    exporter_ =
        std::make_unique<tBackgroundProcess>(HalvekmonPath(), std::vector<std::string>{"--listen", "127.0.0.1:0"});
    watch_ = std::make_unique<tBackgroundProcess>(HalvekmonPath(),
                                                  std::vector<std::string>{"--format", "json", "--watch", "0.2"});
    ASSERT_TRUE(exporter_->WaitForError("halvekmon: serving http://", kBound)) << exporter_->Err();
    port_ = PortInUrl(exporter_->Err());
    ASSERT_NE(port_, 0) << exporter_->Err();
  }

  std::vector<tSample> Scrape() { return ParseExposition(HttpGet(port_, "/metrics").body); }

  // Replaces the model; every pass that begins after the returned time reads
  // the new one.
  double ChangeModel(const json& model) {
    ReplaceTextFile(system_->ModelPath(), model.dump());
    return UnixSecondsNow();
  }

  // The first `count` looks of the watch that began after `since`.
  std::vector<json> LooksAfter(double since, size_t count) {
    const auto until = std::chrono::steady_clock::now() + kBound;
    std::vector<json> looks;
    while (std::chrono::steady_clock::now() < until) {
      looks.clear();
      std::istringstream lines(watch_->Out());
      for (std::string line; std::getline(lines, line) && looks.size() < count;) {
        json look = json::parse(line, nullptr, false);
        if (!look.is_discarded() && look.at("unix_seconds").get<double>() > since) looks.push_back(look);
      }
      if (looks.size() == count) return looks;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the watch gave no " << count << " looks after the change: " << watch_->Err();
    return looks;
  }

  TemporaryFolder folder_;
  std::unique_ptr<SimulatedSystem> system_;
  std::unique_ptr<tBackgroundProcess> exporter_;
  std::unique_ptr<tBackgroundProcess> watch_;
  uint16_t port_ = 0;
};

class LiveFaultTest : public LiveSystemTest, public ::testing::WithParamInterface<tFault> {};

TEST_P(LiveFaultTest, TheLostPartIsDownWithinTwoPassesAndUpAgainWithItsOwnNames) {
  const tFault& fault = GetParam();
  const std::string lost = fault.resource != nullptr ? fault.resource : "";
  const std::string lostCode = "(" + std::to_string(fault.code) + ")";

  // Before: every monitored part up; the names each part has.
  std::vector<tSample> before = Scrape();
  const std::set<std::string> upBefore = PartsUp(before);
  ASSERT_EQ(upBefore, (std::set<std::string>{"LOCALHOST", "PXIChassis1", "PXIChassis2", "PXI3Slot9"}))
      << HttpGet(port_, "/metrics").body;
  const auto sensorsBefore = SensorNames(before);
  const json lookBefore = LooksAfter(0, 1).at(0);
  const auto readingsBefore = ReadingNames(lookBefore);

  json model = DemoModel();
  fault.apply(model);
  const double changed = ChangeModel(model);

  // The exporter: down (or the listing failed) within two scrapes; the
  // others read on; no name the part did not have.
  bool down = false;
  for (int scrape = 0; scrape < 2 && !down; ++scrape) {
    const std::vector<tSample> samples = Scrape();
    down = lost.empty() ? ValueOf(samples, "halvek_configuration_listed") == "0"
                        : ValueOf(samples, "halvek_up", {{"resource", lost}}) == "0";
    std::set<std::string> othersUp = PartsUp(samples);
    std::set<std::string> othersBefore = upBefore;
    othersBefore.erase(lost);
    othersUp.erase(lost);
    EXPECT_EQ(othersUp, othersBefore) << "scrape " << scrape;
    for (const auto& [resource, sensors] : SensorNames(samples)) {
      for (const std::string& sensor : sensors) {
        EXPECT_EQ(sensorsBefore.at(resource).count(sensor), 1u) << resource << "/" << sensor;
      }
    }
  }
  EXPECT_TRUE(down) << "not down within two scrapes";

  // The watch: down in one of the first two looks after the change, with
  // its code.
  const std::vector<json> looks = LooksAfter(changed, 2);
  ASSERT_EQ(looks.size(), 2u);
  const json* downLook = nullptr;
  for (const json& look : looks) {
    const bool isDown = lost.empty() ? look.at("listing").at("code") != 0 : PartIn(look, lost)->at("state") == "down";
    if (isDown && downLook == nullptr) downLook = &look;
  }
  ASSERT_NE(downLook, nullptr) << looks.back().dump();
  if (lost.empty()) {
    EXPECT_EQ(downLook->at("listing").at("code"), fault.code);
  } else {
    const json& part = *PartIn(*downLook, lost);
    EXPECT_EQ(part.at("up"), false);
    EXPECT_EQ(part.at("code"), fault.code) << part.dump();
    EXPECT_THAT(part.at("text").get<std::string>(), ::testing::Not(::testing::IsEmpty()));
    EXPECT_TRUE(part.at("readings").empty()) << part.dump();
  }
  for (const auto& [resource, names] : ReadingNames(*downLook)) {
    EXPECT_EQ(names, readingsBefore.at(resource)) << resource;
  }

  // Mended: up again with its own names, in both, without a restart.
  const double mended = ChangeModel(DemoModel());
  std::vector<tSample> after;
  for (int scrape = 0; scrape < 20; ++scrape) {
    after = Scrape();
    if (PartsUp(after) == upBefore && (!lost.empty() || ValueOf(after, "halvek_configuration_listed") == "1")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(PartsUp(after), upBefore);
  EXPECT_EQ(SensorNames(after), sensorsBefore);
  const json lookAfter = LooksAfter(mended, 2).back();
  EXPECT_EQ(ReadingNames(lookAfter), readingsBefore);
  if (!lost.empty()) {
    EXPECT_EQ(PartIn(lookAfter, lost)->at("state"), "up");
  }

  // Said once at each change, in both modes.
  for (tBackgroundProcess* process : {exporter_.get(), watch_.get()}) {
    const std::string err = process->Err();
    if (lost.empty()) {
      EXPECT_THAT(LinesStartingWith(err, "configured parts "),
                  ElementsAre(AllOf(HasSubstr("not all listed"), HasSubstr("qxpxicfgapi"), HasSubstr(lostCode)),
                              "configured parts listed again"))
          << err;
    } else {
      EXPECT_THAT(LinesStartingWith(err, lost + ": "),
                  ElementsAre(AllOf(StartsWith(lost + ": down: "), HasSubstr(lostCode)), lost + ": up again"))
          << err;
    }
    // No part's state is said twice in a row.
    for (const char* resource : {"LOCALHOST", "PXIChassis1", "PXIChassis2", "PXIChassis3", "PXI3Slot9"}) {
      const std::vector<std::string> lines = LinesStartingWith(err, std::string(resource) + ": ");
      for (size_t i = 1; i < lines.size(); ++i) EXPECT_NE(StateSaid(lines[i]), StateSaid(lines[i - 1])) << err;
    }
  }
}

// Some readings failing while others answer: the part stays up with those
// readings unreadable, every reading keeps the name it had (the fan names
// cannot be read any more), and nothing is said of the part.
TEST_F(LiveSystemTest, APartWithSomeReadingsFailingStaysUpWithItsNames) {
  const auto sensorsBefore = SensorNames(Scrape());
  const auto readingsBefore = ReadingNames(LooksAfter(0, 1).at(0));
  json model = DemoModel();
  model["faults"]["QxCmcApi_GetAttributeD64"] = {{{"result", -4711}, {"attribute", "0x40100002"}, {"index", 0}}};
  model["faults"]["QxCmcApi_GetAttributeString"] = {{{"result", -4711}, {"attribute", "0x10100201"}}};
  const double changed = ChangeModel(model);

  const std::vector<tSample> samples = Scrape();
  EXPECT_EQ(ValueOf(samples, "halvek_up", {{"resource", "PXIChassis2"}}), "1");
  EXPECT_EQ(ValueOf(samples, "halvek_read_errors", {{"resource", "PXIChassis2"}, {"sensor", "Intake"}}), "1");
  EXPECT_EQ(ValueOf(samples, "halvek_temperature_celsius", {{"resource", "PXIChassis2"}, {"sensor", "Intake"}}), "");
  EXPECT_EQ(SensorNames(samples), sensorsBefore);
  for (const json& look : LooksAfter(changed, 2)) {
    const json& part = *PartIn(look, "PXIChassis2");
    EXPECT_EQ(part.at("state"), "up");
    EXPECT_EQ(part.at("readings").at(4).at("name"), "Intake");
    EXPECT_EQ(part.at("readings").at(4).at("code"), -4711);
    EXPECT_EQ(part.at("readings").at(4).at("status"), "unreadable");
    EXPECT_EQ(ReadingNames(look), readingsBefore);
  }
  for (tBackgroundProcess* process : {exporter_.get(), watch_.get()}) {
    EXPECT_THAT(LinesStartingWith(process->Err(), "PXIChassis2: "), ::testing::IsEmpty()) << process->Err();
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, LiveFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<tFault>& fault) { return std::string(fault.param.name); });

}  // namespace
}  // namespace qxtest
