// halvekmon --listen as Prometheus meets it: an HTTP server on the loopback
// interface, scraped by the test as a scraper would, under Wine as well.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "tests/halvekmon/ExpositionGrammar.h"
#include "tests/halvekmon/HttpClient.h"
#include "tests/halvekmon/SteadyModel.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr char kMetricsType[] = "text/plain; version=0.0.4; charset=utf-8";
// Generous: a Wine process under load may take long to start.
constexpr std::chrono::seconds kStartBound(60);

// The exporter on the steady model's module and network chassis.
class ExporterTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(SteadyModel()); }

  void Start(const json& model, std::vector<std::string> more = {}) {
    system_ = std::make_unique<SimulatedSystem>(model.dump());
    std::vector<std::string> arguments = {"PXI2Slot9", "--network", "10.1.2.3", "--listen", "127.0.0.1:0"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    exporter_ = std::make_unique<tBackgroundProcess>(HalvekmonPath(), arguments);
    ASSERT_TRUE(exporter_->WaitForError("halvekmon: serving http://", kStartBound)) << exporter_->Err();
    port_ = PortInUrl(exporter_->Err());
    ASSERT_NE(port_, 0) << exporter_->Err();
  }

  void ChangeModel(const json& model) { ReplaceTextFile(system_->ModelPath(), model.dump()); }

  std::unique_ptr<SimulatedSystem> system_;
  std::unique_ptr<tBackgroundProcess> exporter_;
  uint16_t port_ = 0;
};

// A scrape is whole when it parses and ends with the exporter's own last family.
void ExpectWholeExposition(const tHttpReply& reply) {
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.contentType, kMetricsType);
  EXPECT_THAT(ExpositionProblems(reply.body), IsEmpty()) << reply.body;
  EXPECT_THAT(reply.body, StartsWith("# HELP halvek_up "));
  EXPECT_THAT(reply.body, HasSubstr("\nhalvek_scrape_errors 0\n"));
  EXPECT_EQ(reply.body.back(), '\n');
}

TEST_F(ExporterTest, MetricsHaveEveryReadingAndTheScrapesOwnFamilies) {
  const tHttpReply reply = HttpGet(port_, "/metrics", {{"X-Prometheus-Scrape-Timeout-Seconds", "10"}});
  ExpectWholeExposition(reply);
  // The same families and samples as --format prometheus, then the scrape's.
  const std::string golden = ReadWholeFile(FixturePath("halvekmon/steady-system.prom"));
  EXPECT_THAT(reply.body, StartsWith(golden));
  std::istringstream scrape(reply.body.substr(golden.size()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(scrape, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u) << reply.body;
  EXPECT_THAT(lines[0], StartsWith("# HELP halvek_scrape_duration_seconds "));
  EXPECT_EQ(lines[1], "# TYPE halvek_scrape_duration_seconds gauge");
  ASSERT_THAT(lines[2], StartsWith("halvek_scrape_duration_seconds "));
  EXPECT_GT(std::strtod(lines[2].c_str() + lines[2].find(' '), nullptr), 0.0);
  EXPECT_THAT(lines[3], StartsWith("# HELP halvek_scrape_errors "));
  EXPECT_EQ(lines[4], "# TYPE halvek_scrape_errors gauge");
  EXPECT_EQ(lines[5], "halvek_scrape_errors 0");
}

TEST_F(ExporterTest, IndexLinksToTheMetricsAndEveryOtherPathIsNotFound) {
  const tHttpReply index = HttpGet(port_, "/");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.contentType, "text/html; charset=utf-8");
  EXPECT_THAT(index.body, HasSubstr("<a href=\"/metrics\">"));
  EXPECT_EQ(HttpGet(port_, "/metrics?debug=1").status, 200);
  for (const char* path : {"/metrics/", "/metric", "/index.html", "/../metrics"}) {
    EXPECT_EQ(HttpGet(port_, path).status, 404) << path;
  }
  EXPECT_THAT(HttpExchange(port_, "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"),
              StartsWith("HTTP/1.1 405 "));
}

// The status page and its data come from the exporter's own readings: the
// page holds every part and reading whole (it works without a script), and
// /status.json is the document of --format json with each reading's history.
TEST_F(ExporterTest, StatusPageAndItsDocumentShowEveryPartAndReading) {
  const tHttpReply document = HttpGet(port_, "/status.json");
  ASSERT_EQ(document.status, 200);
  EXPECT_EQ(document.contentType, "application/json");
  const json status = json::parse(document.body);
  const tHttpReply page = HttpGet(port_, "/");
  ASSERT_EQ(page.status, 200);
  ASSERT_FALSE(status.at("parts").empty());
  for (const json& part : status.at("parts")) {
    const std::string resource = part.at("resource");
    EXPECT_THAT(page.body, HasSubstr("data-resource=\"" + resource + "\"")) << resource;
    for (const json& reading : part.at("readings")) {
      EXPECT_TRUE(reading.at("history").is_array()) << resource << " " << reading.at("name");
      EXPECT_THAT(page.body, HasSubstr("data-reading=\"" + reading.at("name").get<std::string>() + "\""))
          << resource << " " << reading.at("name");
    }
  }
  EXPECT_EQ(status.at("history").at("span_seconds"), 3600);
  EXPECT_THAT(page.body, HasSubstr("<script>"));
}

// Each is answered, and the connection closed (HttpExchange reads until the
// exporter closes it): nothing after the refused request is answered.
TEST_F(ExporterTest, OversizedAndMalformedRequestsAreRefusedAndTheConnectionClosed) {
  const std::string next = "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n";
  const struct {
    std::string request;
    const char* status;
  } cases[] = {
      {"GET /metrics HTTP/1.1\r\nHost: x\r\nX-Filler: " + std::string(20000, 'a') + "\r\n\r\n", "431"},
      {"GET /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, 'b'), "413"},
      {"NOT HTTP AT ALL\r\n\r\n" + next, "400"},
      {"GET /metrics HTTP/9.9\r\n\r\n" + next, "400"},
      {"GET /metrics HTTP/1.1\r\nNo colon here\r\n\r\n" + next, "400"},
      {"GET /metrics HTTP/1.1\r\nContent-Length: twelve\r\n\r\n" + next, "400"},
      {std::string("GET /met\0rics HTTP/1.1\r\n\r\n", 26) + next, "400"},
  };
  for (const auto& refused : cases) {
    const std::string answer = HttpExchange(port_, refused.request);
    EXPECT_THAT(answer, StartsWith(std::string("HTTP/1.1 ") + refused.status + " ")) << refused.request.substr(0, 40);
    EXPECT_THAT(answer, HasSubstr("Connection: close\r\n"));
    EXPECT_EQ(answer.find("HTTP/1.1 200 "), std::string::npos) << answer;
  }
  // The exporter serves on.
  ExpectWholeExposition(HttpGet(port_, "/metrics"));
}

TEST_F(ExporterTest, ConcurrentScrapesEachGetAWholeExposition) {
  constexpr int kThreads = 6;
  constexpr int kScrapesEach = 4;
  std::vector<std::vector<tHttpReply>> replies(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Half the threads keep one connection alive, as Prometheus does.
      if (t % 2 == 0) {
        replies[t] = HttpGetKeptAlive(port_, "/metrics", kScrapesEach);
      } else {
        for (int i = 0; i < kScrapesEach; ++i) replies[t].push_back(HttpGet(port_, "/metrics"));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& threadReplies : replies) {
    ASSERT_EQ(threadReplies.size(), static_cast<size_t>(kScrapesEach));
    for (const tHttpReply& reply : threadReplies) ExpectWholeExposition(reply);
  }
}

// A scrape that arrives while a reading is in flight gets that reading: the
// same exposition, down to the scrape's duration, and the buses are read
// once. A reading made for the second scrape alone would have its own
// duration.
TEST_F(ExporterTest, AScrapeDuringAReadingSharesIt) {
  json model = SteadyModel();
  model["faults"]["QxCmcApi_GetAttributeD64"] = {{{"delayMs", 2000}, {"attribute", "0x40100002"}}};
  Start(model);
  const tHeaders timeout = {{"X-Prometheus-Scrape-Timeout-Seconds", "20"}};
  tHttpReply first;
  std::thread firstScrape([&] { first = HttpGet(port_, "/metrics", timeout); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const tHttpReply second = HttpGet(port_, "/metrics", timeout);
  firstScrape.join();
  ExpectWholeExposition(first);
  ExpectWholeExposition(second);
  EXPECT_EQ(first.body, second.body);
}

// More scrapes than the exporter has threads for, all in while one slow
// reading is in flight: each gets that reading, also those that wait for a
// thread until it is done. A scrape that began a reading of its own once a
// thread was free would answer a whole reading later than Prometheus, which
// sent it at the same time as the others, expects.
TEST_F(ExporterTest, ScrapesQueuedBehindAReadingGetTheReadingInFlightWhenTheyArrived) {
  json model = SteadyModel();
  model["faults"]["QxCmcApi_GetAttributeD64"] = {{{"delayMs", 2000}, {"attribute", "0x40100002"}}};
  Start(model);
  const tHeaders timeout = {{"X-Prometheus-Scrape-Timeout-Seconds", "20"}};
  constexpr int kScrapes = 16;
  std::vector<tHttpReply> replies(kScrapes);
  std::vector<std::thread> scrapes;
  for (int i = 0; i < kScrapes; ++i) scrapes.emplace_back([&, i] { replies[i] = HttpGet(port_, "/metrics", timeout); });
  for (std::thread& scrape : scrapes) scrape.join();
  for (const tHttpReply& reply : replies) {
    ExpectWholeExposition(reply);
    EXPECT_EQ(reply.body, replies[0].body);
  }
}

// Scrapes up to `bound` times until the exposition holds `text`.
bool ScrapeUntil(uint16_t port, const std::string& text, int bound, std::string& last) {
  for (int i = 0; i < bound; ++i) {
    last = HttpGet(port, "/metrics").body;
    if (last.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST_F(ExporterTest, EachScrapeReadsAfreshAndAFailedPartIsOpenedAgain) {
  std::string last;
  ASSERT_TRUE(ScrapeUntil(port_, "halvek_temperature_celsius{resource=\"10.1.2.3\",sensor=\"Intake\"} 31\n", 1, last))
      << last;

  // The network chassis's controller goes away: its session fails as a
  // whole, so the exporter opens it again, which fails: the part is down.
  json model = SteadyModel();
  json gone = model;
  gone["cmc"] = json::array();
  ChangeModel(gone);
  EXPECT_TRUE(ScrapeUntil(port_, "halvek_up{resource=\"10.1.2.3\"} 0\n", 100, last)) << last;
  EXPECT_THAT(last, HasSubstr("halvek_up{resource=\"PXI2Slot9\"} 1\n"));

  // It comes back with another reading.
  model["cmc"][0]["attributes"]["0x40100002"][0] = 36.25;
  ChangeModel(model);
  EXPECT_TRUE(
      ScrapeUntil(port_, "halvek_temperature_celsius{resource=\"10.1.2.3\",sensor=\"Intake\"} 36.25\n", 100, last))
      << last;
  EXPECT_THAT(last, HasSubstr("halvek_up{resource=\"10.1.2.3\"} 1\n"));
}

TEST_F(ExporterTest, APortInUseIsReportedWithItsExitStatus) {
  const tToolRun second = RunHalvekmon({"PXI2Slot9", "--listen", "127.0.0.1:" + std::to_string(port_)});
  EXPECT_EQ(second.exitStatus, 69);
  EXPECT_THAT(second.err, HasSubstr("halvekmon: cannot listen on 127.0.0.1:" + std::to_string(port_) + ": "));
  ExpectWholeExposition(HttpGet(port_, "/metrics"));
}

#ifndef _WIN32
TEST_F(ExporterTest, SigtermEndsItInOrder) {
  ExpectWholeExposition(HttpGet(port_, "/metrics"));
  exporter_->Interrupt();
  EXPECT_EQ(exporter_->Wait(), 0);
  EXPECT_THAT(exporter_->Err(), HasSubstr("halvekmon: stopped\n"));
}
#endif

TEST_F(ExporterTest, PromtoolAcceptsAScrape) {
#ifndef HALVEKMON_PROMTOOL
  GTEST_SKIP() << "promtool runs on Linux; the grammar check covers the format here";
#else
  const tHttpReply reply = HttpGet(port_, "/metrics");
  TemporaryFolder folder;
  WriteTextFile(folder.File("scrape.prom"), reply.body);
  const std::string command = std::string(HALVEKMON_PROMTOOL) + " check metrics < " + folder.File("scrape.prom") +
                              " > " + folder.File("promtool.txt") + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadWholeFile(folder.File("promtool.txt"));
#endif
}

}  // namespace
}  // namespace qxtest
