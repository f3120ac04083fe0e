// The controller as halvekmon shows it: its identity and temperature from
// the simulated system, its processors, load and memory from the real
// operating system. What the system cannot answer (the core voltage
// everywhere, the load under Wine) is said in words and only informs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/halvekmon/HttpClient.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestRegistry.h"

namespace qxtest {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// A PXI Express controller with its description, found through the
// registry, and its temperature sensor on the system SMBus.
class ControllerView : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string modules = descriptions_.Path() + "/PXIe System Modules";
    std::filesystem::create_directories(modules);
    WriteTextFile(modules + "/controller.ini",
                  "[ModuleParams]\nModuleStyle = Embedded\n[ModuleId]\nVendor = Halvek\nModel = PXIe-8840\n"
                  "SupportsHalvek = 1\n[Halvek]\nSupportsTempCRC = 0\nCpuName = Simulated\n");
    UseRegistryText(descriptions_.File("registry.reg"),
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quovix\\QX-KESTRA\\CurrentVersion]\n"
                    "\"Path\"=\"" +
                        RegistryFolderText(descriptions_.Path()) + "\"\n");
    UseSystem("");
  }

  // The system, with `faults` (a JSON object's members) injected.
  void UseSystem(const std::string& faults) {
    system_ = std::make_unique<SimulatedSystem>(
        "{\"components\": [{\"handle\": \"0x1000\", \"kind\": 20, \"vendor\": \"Halvek\", \"model\": \"PXIe-8840\","
        " \"resourceName\": \"PXI0::CTRL\", \"monitorable\": 1}],"
        " \"smbus\": {\"buses\": [{\"name\": \"QXSMBUS::SYSTEM\", \"devices\": ["
        "{\"type\": \"temperatureSensor\", \"temperature\": 45.5}]}]}, \"faults\": {" + faults + "}}");
  }

 private:
  TemporaryFolder descriptions_;
  std::unique_ptr<SimulatedSystem> system_;
};

const json& Reading(const json& part, const std::string& group, const std::string& name) {
  for (const json& reading : part.at("readings")) {
    if (reading.at("group") == group && reading.at("name") == name) return reading;
  }
  throw std::runtime_error("no " + group + " reading " + name);
}

TEST_F(ControllerView, ShowsIdentityTemperatureProcessorsAndMemory) {
  const tToolRun run = RunHalvekmon({"LOCALHOST", "--format", "json"});
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  const json part = json::parse(run.out).at("parts").at(0);
  EXPECT_EQ(part.at("kind"), "PXI Express controller");
  EXPECT_EQ(part.at("device_type"), 3);
  EXPECT_EQ(part.at("attributes").at("model").at("value"), "PXIe-8840");
  EXPECT_GT(part.at("attributes").at("processor_count").at("value").get<int>(), 0);
  EXPECT_FALSE(part.at("attributes").at("computer_name").at("value").get<std::string>().empty());
  EXPECT_DOUBLE_EQ(Reading(part, "temperature", "Controller").at("value").get<double>(), 45.5);
  EXPECT_GT(Reading(part, "memory", "total visible").at("value").get<double>(), 0);

  // No system offers the core voltage: null, with the reason beside it.
  const json& voltage = part.at("attributes").at("processor_voltage");
  EXPECT_TRUE(voltage.at("value").is_null());
  EXPECT_LT(voltage.at("code").get<int>(), 0);
  EXPECT_FALSE(voltage.at("text").get<std::string>().empty());

  // Each load is a percentage, or (under Wine) null with its code and text.
  const int processors = part.at("attributes").at("processor_count").at("value").get<int>();
  int loads = 0;
  for (const json& reading : part.at("readings")) {
    if (reading.at("group") != "load") continue;
    ++loads;
    if (reading.at("value").is_null()) {
      EXPECT_LT(reading.at("code").get<int>(), 0);
      EXPECT_EQ(reading.at("status"), "unreadable");
    } else {
      EXPECT_GE(reading.at("value").get<double>(), 0.0);
      EXPECT_LE(reading.at("value").get<double>(), 100.0);
    }
  }
  EXPECT_EQ(loads, processors + 1);  // one per processor and the total
}

// The table line that starts with `label`, without the blanks that align it.
std::string Line(const std::string& table, const std::string& label) {
  const size_t start = table.find("\n" + label);
  if (start == std::string::npos) return "";
  std::string line = table.substr(start + 1, table.find('\n', start + 1) - start - 1);
  std::string squeezed;
  for (const char c : line) {
    if (c != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += c;
  }
  return squeezed;
}

TEST_F(ControllerView, TableSaysWhatCannotBeReadInWords) {
  const tToolRun run = RunHalvekmon({"LOCALHOST"});
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(Line(run.out, "Kind:"), "Kind: PXI Express controller");
  EXPECT_EQ(Line(run.out, "Controller temperature:"), "Controller temperature: +45.5 °C ok");
  EXPECT_THAT(Line(run.out, "Core voltage:"), ::testing::StartsWith("Core voltage: n/a unreadable: "));
  EXPECT_THAT(Line(run.out, "Core voltage:"), HasSubstr(" (-"));
}

TEST_F(ControllerView, AFailedSmBusReadNamesTheSmBusLibrary) {
  UseSystem("\"QXSMBusReceiveByte\": [{\"result\": -4711}]");
  const tToolRun run = RunHalvekmon({"LOCALHOST"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(Line(run.out, "Controller temperature:"),
            "Controller temperature: n/a unreadable: error reported by the SMBus library qxsmbus (-4711)");
}

TEST_F(ControllerView, ProcessorLoadsMakeOneSummaryRowUnlessEachIsAskedFor) {
  const std::string folded = RunHalvekmon({"LOCALHOST"}).out;
  // A count, average and highest, or (under Wine) the count and why they cannot be read.
  EXPECT_THAT(Line(folded, "processor load:"), HasSubstr(" processor"));
  EXPECT_EQ(folded.find("\ncpu0"), std::string::npos) << folded;
  EXPECT_THAT(folded, HasSubstr("\ntotal load:"));

  const std::string each = RunHalvekmon({"LOCALHOST", "--per-cpu"}).out;
  EXPECT_THAT(each, HasSubstr("\ncpu0"));
  EXPECT_EQ(Line(each, "processor load:"), "");
}

// The controller's first reading samples the processor load for a quarter of
// a second, longer than this scrape may take: the exporter answers within the
// deadline that Prometheus sends along, without the controller, and the next
// scrape has it.
TEST_F(ControllerView, AScrapeEndsWithinPrometheusDeadline) {
  tBackgroundProcess exporter(HalvekmonPath(), {"LOCALHOST", "--listen", "127.0.0.1:0"});
  ASSERT_TRUE(exporter.WaitForError("halvekmon: serving http://", std::chrono::seconds(60))) << exporter.Err();
  const uint16_t port = PortInUrl(exporter.Err());
  const tHttpReply hurried = HttpGet(port, "/metrics", {{"X-Prometheus-Scrape-Timeout-Seconds", "0.05"}});
  EXPECT_EQ(hurried.status, 200);
  EXPECT_THAT(hurried.body, HasSubstr("halvek_up{resource=\"LOCALHOST\"} 0\n"));
  EXPECT_THAT(hurried.body, HasSubstr("\nhalvek_scrape_errors 1\n"));
  const tHttpReply patient = HttpGet(port, "/metrics", {{"X-Prometheus-Scrape-Timeout-Seconds", "30"}});
  EXPECT_THAT(patient.body, HasSubstr("halvek_up{resource=\"LOCALHOST\"} 1\n"));
  EXPECT_THAT(patient.body, HasSubstr("halvek_temperature_celsius{resource=\"LOCALHOST\",sensor=\"Controller\"} 45.5\n"));
}

}  // namespace
}  // namespace qxtest
