// The stand-ins as the processes that use them see them, each run as a
// process of its own as users run them: a fan write lasts from one process
// to the next while the model file keeps its content, several processes
// writing at once lose no write, and a mistake in the model is said once.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "qxkavo/quarks/library.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {
namespace {

using nlohmann::json;

std::string SteadyModel() { return ReadWholeFile(FixturePath("halvekmon/steady-system.json")); }

// The writer of fan settings sits beside halvekmon in the program folder.
std::string FanWriterPath() {
  std::string path = HalvekmonPath();
  path.erase(path.find_last_of("\\/") + 1);
#ifdef _WIN32
  return path + "fan_writer.exe";
#else
  return path + "fan_writer";
#endif
}

// The network chassis of the steady model, as halvekmon shows it in JSON.
json LookAtTheNetworkChassis() {
  const tToolRun run = RunHalvekmon({"--format", "json", "--network", "10.1.2.3"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  return json::parse(run.out).at("parts").at(0);
}

const json& FanOf(const json& part, const std::string& name) {
  for (const json& reading : part.at("readings")) {
    if (reading.at("group") == "fan" && reading.at("name") == name) return reading;
  }
  throw std::runtime_error("no fan named " + name);
}

struct tFanWrite {
  const char* name;
  const char* quantity;  // as --set takes it
  const char* value;
  const char* reading;  // the fan's member in the JSON output
  int written;
  int fromTheModel;
};

void PrintTo(const tFanWrite& item, std::ostream* out) { *out << item.quantity << " " << item.value; }

class FanWriteAcrossProcesses : public testing::TestWithParam<tFanWrite> {};

TEST_P(FanWriteAcrossProcesses, IsSeenByTheNextProcessUntilTheModelFileChanges) {
  const tFanWrite& write = GetParam();
  const std::string model = SteadyModel();
  SimulatedSystem system(model);
  const tToolRun set = RunHalvekmon({"--set", "10.1.2.3", "fan", "2", write.quantity, write.value});
  ASSERT_EQ(set.exitStatus, 0) << set.err;

  const json chassis = LookAtTheNetworkChassis();
  EXPECT_EQ(FanOf(chassis, "Fan 2").at(write.reading).at("value"), write.written);
  EXPECT_EQ(FanOf(chassis, "Fan 1").at(write.reading).at("value"), write.fromTheModel) << "only fan 2 was written";

  // Another content of the model file starts again from what it says.
  ReplaceTextFile(system.ModelPath(), model + "\n");
  EXPECT_EQ(FanOf(LookAtTheNetworkChassis(), "Fan 2").at(write.reading).at("value"), write.fromTheModel);
}

INSTANTIATE_TEST_SUITE_P(Quantities, FanWriteAcrossProcesses,
                         testing::Values(tFanWrite{"Setpoint", "percent", "60", "setpoint_percent", 60, 50},
                                         tFanWrite{"Setting", "setting", "1", "setting", 1, 0}),
                         [](const testing::TestParamInfo<tFanWrite>& param) { return std::string(param.param.name); });

// Where the state file cannot be written (here a folder stands in its
// place), the write still succeeds and lasts for its own process, and the
// process is told why it does not last longer.
TEST(FanWriteWithoutStateFile, LastsForItsProcessAndSaysSo) {
  SimulatedSystem system(SteadyModel());
  std::filesystem::create_directory(system.ModelPath() + ".state");
  const tToolRun set = RunHalvekmon({"--format", "json", "--set", "10.1.2.3", "fan", "2", "percent", "70"});
  ASSERT_EQ(set.exitStatus, 0) << set.err;
  EXPECT_EQ(json::parse(set.out).at("settings").at(0).at("after").at("value"), 70) << "read back in the same process";
  const std::string said = "qxsim: cannot keep the fan writes in '" + system.ModelPath() + ".state': ";
  EXPECT_EQ(set.err.find(said), 0u) << set.err;
  EXPECT_NE(set.err.find("; they last for this process only\n"), std::string::npos) << set.err;
  EXPECT_EQ(FanOf(LookAtTheNetworkChassis(), "Fan 2").at("setpoint_percent").at("value"), 50);
}

#ifndef _WIN32
// A symbolic link at the state file's name, put there by someone else, does
// not send the write to the file it names.
TEST(FanWriteWithoutStateFile, NeverWritesThroughALinkAtTheStateFilesName) {
  SimulatedSystem system(SteadyModel());
  TemporaryFolder elsewhere;
  const std::string target = elsewhere.File("someone-elses-file");
  WriteTextFile(target, "theirs\n");
  std::filesystem::create_symlink(target, system.ModelPath() + ".state");
  const tToolRun set = RunHalvekmon({"--set", "10.1.2.3", "fan", "2", "percent", "70"});
  EXPECT_EQ(set.exitStatus, 0) << set.err;
  EXPECT_NE(set.err.find("qxsim: cannot keep the fan writes in"), std::string::npos) << set.err;
  EXPECT_EQ(ReadWholeFile(target), "theirs\n");
}
#endif

// Reads one attribute of a simulated controller at a run of indexes, through
// the controller library stand-in.
std::vector<uint32_t> ReadThroughTheStandIn(const char* address, uint32_t attribute, uint32_t count) {
  namespace kavo = nQXHALVEK100::nQXKAVO000;
  nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
  kavo::tLibrary library = {};
  kavo::OpenLibrary("qxcmcapi.dll", &library, status);
  int32_t (*openSession)(const char*, uint64_t*) = nullptr;
  int32_t (*getAttribute)(uint64_t, uint32_t, uint32_t, uint32_t*) = nullptr;
  kavo::ResolveEntry(&library, "QxCmcApi_OpenSession", openSession, status);
  kavo::ResolveEntry(&library, "QxCmcApi_GetAttributeU32", getAttribute, status);
  std::vector<uint32_t> values;
  uint64_t session = 0;
  if (status.code == 0 && openSession(address, &session) == 0) {
    for (uint32_t index = 0; index < count; ++index) {
      uint32_t value = 0;
      getAttribute(session, attribute, index, &value);
      values.push_back(value);
    }
  }
  kavo::ReleaseLibrary(&library);
  return values;
}

TEST(FanWritesOfSeveralProcesses, AllLastWhenTheyWriteAtTheSameTime) {
  constexpr uint32_t kWriters = 4;
  constexpr uint32_t kEach = 40;
  constexpr uint32_t kFans = kWriters * kEach;
  json model = json::parse(R"({"cmc": [{"address": "10.9.0.9", "attributes": {"0x20000211": []}}]})");
  for (uint32_t fan = 0; fan < kFans; ++fan) model["cmc"][0]["attributes"]["0x20000211"].push_back(0);
  SimulatedSystem system(model.dump());
  TemporaryFolder folder;
  const std::string start = folder.File("start");

  std::vector<std::unique_ptr<tBackgroundProcess>> writers;
  for (uint32_t writer = 0; writer < kWriters; ++writer) {
    writers.push_back(std::make_unique<tBackgroundProcess>(
        FanWriterPath(), std::vector<std::string>{"10.9.0.9", "0x20000211", std::to_string(writer * kEach),
                                                  std::to_string(kEach), start}));
  }
  WriteTextFile(start, "");
  for (uint32_t writer = 0; writer < kWriters; ++writer) {
    EXPECT_EQ(writers[writer]->Wait(), 0) << "writer " << writer << ": " << writers[writer]->Err();
  }

  const std::vector<uint32_t> values = ReadThroughTheStandIn("10.9.0.9", 0x20000211, kFans);
  ASSERT_EQ(values.size(), kFans);
  std::vector<uint32_t> lost;
  for (uint32_t fan = 0; fan < kFans; ++fan) {
    if (values[fan] != 1000 + fan) lost.push_back(fan);
  }
  EXPECT_EQ(lost, std::vector<uint32_t>{}) << "the fans whose write was lost";
}

TEST(ModelMistakesAcrossCalls, AreSaidOnceWhenTheModelIsRead) {
  json model = json::parse(SteadyModel(), nullptr, true, /*ignore_comments=*/true);
  model["components"][2]["Vendor"] = "Halvek";
  SimulatedSystem system(model.dump());
  // Both parts, each through many calls of the stand-ins.
  const tToolRun run = RunHalvekmon({"PXI2Slot9", "--network", "10.1.2.3"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const std::string line = "qxsim: the system model '" + system.ModelPath() +
                           "' (QXSIM_SYSTEM): components[2].Vendor: unknown key; did you mean \"vendor\"?\n";
  EXPECT_EQ(run.err, line);
}

}  // namespace
}  // namespace qxtest
