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
#include <set>
#include <sstream>
#include <thread>

#include "tests/halvekmon/DemoFaults.h"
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

// A scrape target and the `system` label its series get.
struct tTarget {
  std::string address;
  const char* system;
};

class tPrometheus {
 public:
  explicit tPrometheus(const std::vector<tTarget>& targets) : port_(FreeLoopbackPort()) {
    std::ostringstream config;
    config << "global:\n"
           << "  scrape_interval: 1s\n"
           << "  scrape_timeout: 1s\n"
           << "  evaluation_interval: 1s\n"
           << "rule_files:\n"
           << "  - " << HALVEKMON_ALERT_RULES << "\n"
           << "scrape_configs:\n"
           << "  - job_name: halvek\n"
           << "    static_configs:\n";
    for (const tTarget& target : targets) {
      config << "      - targets: ['" << target.address << "']\n"
             << "        labels: {system: " << target.system << "}\n";
    }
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

  // Every series matching `selector` that has a sample since `start` (Unix
  // seconds), each as its labels.
  json Series(const std::string& selector, double start) {
    return Api("/api/v1/series?match[]=" + UrlEncoded(selector) + "&start=" + std::to_string(start))
        .value("data", json::array());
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

// resource → the sensor names of the series of a result (or of a list of
// series, each its labels).
std::map<std::string, std::set<std::string>> SensorNames(const json& result) {
  std::map<std::string, std::set<std::string>> names;
  for (const json& series : result) {
    const json& metric = series.contains("metric") ? series.at("metric") : series;
    names[metric.value("resource", "")].insert(metric.value("sensor", ""));
  }
  return names;
}

std::set<std::string> Resources(const json& result) {
  std::set<std::string> resources;
  for (const json& series : result) resources.insert(series.at("metric").value("resource", ""));
  return resources;
}

double UnixSecondsNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The values of the samples of a one-series range query taken after `since`,
// in the order they were scraped.
std::vector<std::string> SamplesAfter(const json& result, double since) {
  std::vector<std::string> values;
  if (result.size() != 1) return values;
  for (const json& sample : result[0].at("values")) {
    if (sample.at(0).get<double>() > since) values.push_back(sample.at(1));
  }
  return values;
}

TEST(PrometheusServer, ScrapesTheExporterStoresItsSeriesAndFiresTheAlertRules) {
  json model = SteadyModel();
  SimulatedSystem steady(model.dump());
  uint16_t steadyPort = 0;
  auto steadyExporter = StartExporter({"PXI2Slot9", "--network", "10.1.2.3"}, steadyPort);
  TemporaryFolder demoFolder;
  UseDemoSystem(demoFolder);
  uint16_t demoPort = 0;
  auto demoExporter = StartExporter({}, demoPort);
  ASSERT_NE(steadyPort, 0);
  ASSERT_NE(demoPort, 0);

  tPrometheus prometheus(
      {{"127.0.0.1:" + std::to_string(steadyPort), "steady"}, {"127.0.0.1:" + std::to_string(demoPort), "demo"}});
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
// The demo system's parts lost one after another while Prometheus scrapes
// the exporter every second, each by a change of the model: the part is down
// within two scrapes and HalvekPartDown takes it up, the other parts read on,
// and once the model is mended it is up again with its own series. No series
// ever carries a sensor name its part did not have.
TEST(PrometheusServer, ALostPartIsDownWithinTwoScrapesAndUpAgainWithItsOwnSeries) {
  TemporaryFolder demoFolder;
  UseDemoSystem(demoFolder);
  SimulatedSystem demo(DemoModel().dump());
  uint16_t port = 0;
  auto exporter = StartExporter({}, port);
  ASSERT_NE(port, 0);
  tPrometheus prometheus({{"127.0.0.1:" + std::to_string(port), "demo"}});
  const std::set<std::string> parts = {"LOCALHOST", "PXIChassis1", "PXIChassis2", "PXI3Slot9"};
  const std::string namedSeries = "group by (resource, sensor) ({__name__=~\"halvek_.+\",sensor!=\"\"})";
  json result;
  ASSERT_TRUE(Eventually([&] {
    result = prometheus.Query("halvek_up == 1");
    return Resources(result) == parts;
  })) << result.dump() << prometheus.Server().Err();
  const auto namesBefore = SensorNames(prometheus.Query(namedSeries));
  const double started = UnixSecondsNow() - 60;

  for (const tFault& fault : kFaults) {
    SCOPED_TRACE(fault.name);
    const std::string lost = fault.resource != nullptr ? fault.resource : "";
    const std::string downSeries =
        lost.empty() ? "halvek_configuration_listed" : "halvek_up{resource=\"" + lost + "\"}";
    json model = DemoModel();
    fault.apply(model);
    ReplaceTextFile(demo.ModelPath(), model.dump());
    const double changed = UnixSecondsNow();

    ASSERT_TRUE(Eventually([&] { return !prometheus.Query(downSeries + " == 0").empty(); }))
        << prometheus.Query(downSeries).dump();
    const std::vector<std::string> scraped = SamplesAfter(prometheus.Query(downSeries + "[5m]"), changed);
    ASSERT_FALSE(scraped.empty());
    EXPECT_THAT(std::vector<std::string>(scraped.begin(), scraped.begin() + std::min<size_t>(2, scraped.size())),
                ::testing::Contains("0"))
        << "not down within two scrapes";
    std::set<std::string> others = parts;
    others.erase(lost);
    result = prometheus.Query("halvek_up == 1");
    EXPECT_EQ(Resources(result), others) << result.dump();
    if (!lost.empty()) {
      EXPECT_TRUE(Eventually([&] {
        return !prometheus.Query("ALERTS{alertname=\"HalvekPartDown\",resource=\"" + lost + "\"}").empty();
      }));
    }

    ReplaceTextFile(demo.ModelPath(), DemoModel().dump());
    EXPECT_TRUE(Eventually([&] {
      return Resources(prometheus.Query("halvek_up == 1")) == parts &&
             !prometheus.Query("halvek_configuration_listed == 1").empty() &&
             SensorNames(prometheus.Query(namedSeries)) == namesBefore;
    })) << prometheus.Query(namedSeries).dump();
  }

  // Every sensor name stored in the whole run is one its part had.
  result = prometheus.Series("{__name__=~\"halvek_.+\",sensor!=\"\"}", started);
  EXPECT_EQ(SensorNames(result), namesBefore) << result.dump();

  prometheus.Server().Interrupt();
  EXPECT_EQ(prometheus.Server().Wait(), 0) << prometheus.Server().Err();
  exporter->Interrupt();
  EXPECT_EQ(exporter->Wait(), 0) << exporter->Err();
}
#else
TEST(PrometheusServer, ScrapesTheExporterStoresItsSeriesAndFiresTheAlertRules) {
  GTEST_SKIP() << "the Prometheus server runs on Linux (Debian's prometheus); the exporter tests cover this system";
}

TEST(PrometheusServer, ALostPartIsDownWithinTwoScrapesAndUpAgainWithItsOwnSeries) {
  GTEST_SKIP() << "the Prometheus server runs on Linux (Debian's prometheus); the live fault tests cover this system";
}
#endif

}  // namespace
}  // namespace qxtest
