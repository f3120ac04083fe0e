// A real Prometheus server scrapes halvekmon --listen: on a steady test model
// and on the demo system, with the shipped alert rules loaded. The test asks
// Prometheus's own query interface what it has stored and which alerts are
// active.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "tests/halvekmon/HttpClient.h"
#include "tests/halvekmon/SteadyModel.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {
namespace {

#ifdef HALVEKMON_PROMETHEUS
using nlohmann::json;

// Generous bounds: a loaded machine may be slow to start either program.
constexpr std::chrono::seconds kStartBound(60);
constexpr std::chrono::seconds kQueryBound(60);

std::string UrlEncoded(const std::string& text) {
  std::string encoded;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      encoded += escape;
    }
  }
  return encoded;
}

// A folder in the registry's own form: "\" between the parts and at the end,
// each doubled for the .reg text.
std::string RegistryFolder(std::string path) {
  std::string folder;
  for (const char c : path) folder += c == '/' ? std::string("\\\\") : std::string(1, c);
  return folder + "\\\\";
}

// The demo system of sim/demo, with its registry written out for this run.
void UseDemoSystem(const TemporaryFolder& folder) {
  std::string registry = ReadWholeFile(HALVEKMON_DEMO_DIR "/registry.reg.in");
  const std::string placeholder = "@DESCRIPTIONS@";
  registry.replace(registry.find(placeholder), placeholder.size(), RegistryFolder(HALVEKMON_DEMO_DIR "/descriptions"));
  WriteTextFile(folder.File("registry.reg"), registry);
  SetEnvironment("QXHALVEK_REGISTRY", folder.File("registry.reg"));
  SetEnvironment("QXSIM_SYSTEM", HALVEKMON_DEMO_DIR "/system.json");
}

std::unique_ptr<tBackgroundProcess> StartExporter(const std::vector<std::string>& parts, uint16_t& port) {
  std::vector<std::string> arguments = parts;
  arguments.insert(arguments.end(), {"--listen", "127.0.0.1:0"});
  auto exporter = std::make_unique<tBackgroundProcess>(HalvekmonPath(), arguments);
  if (!exporter->WaitForError("halvekmon: serving http://", kStartBound)) {
    ADD_FAILURE() << "the exporter did not start: " << exporter->Err();
  }
  port = PortInUrl(exporter->Err());
  return exporter;
}

class tPrometheus {
 public:
  tPrometheus(const std::string& steadyTarget, const std::string& demoTarget) : port_(FreeLoopbackPort()) {
    std::ostringstream config;
    config << "global:\n"
           << "  scrape_interval: 1s\n"
           << "  scrape_timeout: 1s\n"
           << "  evaluation_interval: 1s\n"
           << "rule_files:\n"
           << "  - " << HALVEKMON_ALERT_RULES << "\n"
           << "scrape_configs:\n"
           << "  - job_name: halvek\n"
           << "    static_configs:\n"
           << "      - targets: ['" << steadyTarget << "']\n"
           << "        labels: {system: steady}\n"
           << "      - targets: ['" << demoTarget << "']\n"
           << "        labels: {system: demo}\n";
    WriteTextFile(folder_.File("prometheus.yml"), config.str());
    server_ = std::make_unique<tBackgroundProcess>(
        HALVEKMON_PROMETHEUS,
        std::vector<std::string>{"--config.file=" + folder_.File("prometheus.yml"),
                                 "--storage.tsdb.path=" + folder_.File("data"),
                                 "--web.listen-address=127.0.0.1:" + std::to_string(port_), "--log.level=warn"});
  }

  tBackgroundProcess& Server() { return *server_; }

  // The result list of an instant query, or nothing while Prometheus cannot
  // answer yet.
  json Query(const std::string& expression) {
    return Api("/api/v1/query?query=" + UrlEncoded(expression)).value("data", json::object()).value("result", json::array());
  }

  json Alerts() { return Api("/api/v1/alerts").value("data", json::object()).value("alerts", json::array()); }

 private:
  json Api(const std::string& target) {
    try {
      const tHttpReply reply = HttpGet(port_, target);
      if (reply.status == 200) return json::parse(reply.body);
    } catch (const std::exception&) {
      // Not listening yet.
    }
    return json::object();
  }

  TemporaryFolder folder_;
  uint16_t port_;
  std::unique_ptr<tBackgroundProcess> server_;
};

// Asks again and again, within the bound, until `holds` says yes.
bool Eventually(const std::function<bool()>& holds) {
  const auto until = std::chrono::steady_clock::now() + kQueryBound;
  while (std::chrono::steady_clock::now() < until) {
    if (holds()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}

// resource/sensor → value of each series of the result.
std::map<std::string, std::string> Values(const json& result) {
  std::map<std::string, std::string> values;
  for (const json& series : result) {
    const json& metric = series.at("metric");
    values[metric.value("resource", "") + "/" + metric.value("sensor", "")] = series.at("value").at(1);
  }
  return values;
}

TEST(PrometheusServer, ScrapesTheExporterStoresItsSeriesAndFiresTheAlertRules) {
  json model = json::parse(ReadWholeFile(FixturePath("halvekmon/steady-system.json")), nullptr, true, true);
  SimulatedSystem steady(model.dump());
  uint16_t steadyPort = 0;
  auto steadyExporter = StartExporter({"PXI2Slot9", "--network", "10.1.2.3"}, steadyPort);
  TemporaryFolder demoFolder;
  UseDemoSystem(demoFolder);
  uint16_t demoPort = 0;
  auto demoExporter = StartExporter({}, demoPort);
  ASSERT_NE(steadyPort, 0);
  ASSERT_NE(demoPort, 0);

  tPrometheus prometheus("127.0.0.1:" + std::to_string(steadyPort), "127.0.0.1:" + std::to_string(demoPort));
  json up;
  ASSERT_TRUE(Eventually([&] {
    up = prometheus.Query("up{job=\"halvek\"} == 1");
    return up.size() == 2;
  })) << up.dump() << prometheus.Server().Err();

  // The steady model's temperatures and reading states, as it gives them.
  json temperatures = prometheus.Query("halvek_temperature_celsius{system=\"steady\"}");
  EXPECT_EQ(Values(temperatures), (std::map<std::string, std::string>{{"10.1.2.3/Exhaust", "42.5"},
                                                                       {"10.1.2.3/Intake", "31"},
                                                                       {"PXI2Slot9/Temp 1", "28"},
                                                                       {"PXI2Slot9/Temp 2", "33.5"}}))
      << temperatures.dump();
  const json states = prometheus.Query("halvek_sensor_status{system=\"steady\"}");
  EXPECT_EQ(states.size(), 4u + 2u + 2u + 4u + 2u + 3u) << states.dump();
  for (const auto& [series, value] : Values(states)) EXPECT_EQ(value, "0") << series;

  // The model changes; the next scrape has the new value.
  model["cmc"][0]["attributes"]["0x40100002"][0] = 36.25;
  ReplaceTextFile(steady.ModelPath(), model.dump());
  json intake;
  EXPECT_TRUE(Eventually([&] {
    intake = prometheus.Query("halvek_temperature_celsius{system=\"steady\",sensor=\"Intake\"}");
    return Values(intake)["10.1.2.3/Intake"] == "36.25";
  })) << intake.dump();

  // The demo's +5 V rail of PXIChassis1 runs above its limit: its alert is
  // active (pending for its minute, then firing). Its unmonitored chassis
  // raises no alert of a part that is down.
  json alerts;
  EXPECT_TRUE(Eventually([&] {
    alerts = prometheus.Alerts();
    for (const json& alert : alerts) {
      const json& labels = alert.at("labels");
      if (labels.value("alertname", "") == "HalvekReadingOutOfLimits" && labels.value("system", "") == "demo" &&
          labels.value("resource", "") == "PXIChassis1" && labels.value("sensor", "") == "Volt 3") {
        return true;
      }
    }
    return false;
  })) << alerts.dump();
  EXPECT_THAT(prometheus.Query("halvek_part_info{system=\"demo\",state=\"not_monitored\"}").dump(),
              ::testing::HasSubstr("PXIChassis3"));
  for (const json& alert : alerts) {
    const std::string name = alert.at("labels").value("alertname", "");
    EXPECT_NE(name, "HalvekPartDown") << alert.dump();
    EXPECT_NE(name, "HalvekExporterDown") << alert.dump();
  }

  // Every program ends in order on SIGTERM, stopped by its process.
  prometheus.Server().Interrupt();
  EXPECT_EQ(prometheus.Server().Wait(), 0) << prometheus.Server().Err();
  steadyExporter->Interrupt();
  demoExporter->Interrupt();
  EXPECT_EQ(steadyExporter->Wait(), 0) << steadyExporter->Err();
  EXPECT_EQ(demoExporter->Wait(), 0) << demoExporter->Err();
}
#else
TEST(PrometheusServer, ScrapesTheExporterStoresItsSeriesAndFiresTheAlertRules) {
  GTEST_SKIP() << "the Prometheus server runs on Linux (Debian's prometheus); the exporter tests cover this system";
}
#endif

}  // namespace
}  // namespace qxtest
