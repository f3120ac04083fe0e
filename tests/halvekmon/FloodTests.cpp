// halvekmon --listen under floods of connections from this machine: slow
// headers, idle connections, idle kept-alive connections and clients that
// scrape without a pause. Through each, a probe that scrapes every 200 ms
// is answered within a second, and the exporter's threads and memory stay
// within their bounds. Each flood keeps its connections open (opening a new
// one for each that the exporter closes) until the probe is done, and ends
// by itself after a bounded time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/halvekmon/HttpClient.h"
#include "tests/halvekmon/SteadyModel.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace qxtest {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr std::chrono::seconds kStartBound(60);
// The probe: a scrape every 200 ms, each answered within a second.
constexpr auto kProbeInterval = 200ms;
constexpr auto kProbeBound = 1s;
constexpr int kProbes = 20;
constexpr int kLeastAnswered = kProbes * 95 / 100;
// A flood ends by itself after this long, whatever the test does.
constexpr auto kLongestFlood = 40s;
// The exporter's bounds, as the README gives them: its threads do not grow
// with connections, and its memory grows by little.
constexpr long kMostMoreThreads = 0;
constexpr long kMostMoreMemoryKib = 64 * 1024;

#ifdef _WIN32
constexpr std::chrono::milliseconds kReopenPause(1000);
#else
constexpr std::chrono::milliseconds kReopenPause(0);
#endif

enum class eFlood { kSlowHeaders, kIdle, kIdleKeptAlive, kScraping };

// Connections to the exporter, each kept doing one thing; one that the
// exporter closes is opened again, until the flood stops.
class tFlood {
 public:
  tFlood(eFlood kind, int connections, uint16_t port) : kind_(kind), endpoint_(asio::ip::make_address("127.0.0.1"), port) {
    for (int i = 0; i < connections; ++i) Open();
    thread_ = std::thread([this] { io_.run_for(kLongestFlood); });
  }
  ~tFlood() {
    asio::post(io_, [this] { io_.stop(); });
    thread_.join();
  }

  // Waits (within a bound) until as many connections as were asked for
  // have been opened.
  bool Established(int connections) const {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (opened_ < connections && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
    return opened_ >= connections;
  }

 private:
  struct tConnection {
    explicit tConnection(asio::io_context& io) : stream(io), timer(io) {}
    beast::tcp_stream stream;
    asio::steady_timer timer;
    beast::flat_buffer buffer;
    std::string request;
    char scratch[4096];
    std::optional<http::response_parser<http::string_body>> parser;
    bool keepAlive = false;
  };
  using tShared = std::shared_ptr<tConnection>;

  void Open() {
    auto connection = std::make_shared<tConnection>(io_);
    connection->stream.async_connect(endpoint_, [this, connection](beast::error_code error) {
      if (error) {
        connection->timer.expires_after(50ms);
        return connection->timer.async_wait([this](beast::error_code) { Open(); });
      }
      ++opened_;
      Behave(connection);
    });
  }

  // Opens a new connection in place of one that the exporter closed.
  void Reopen(const tShared& connection) {
    beast::error_code ignored;
    connection->stream.socket().close(ignored);
    connection->timer.cancel();
    if (kReopenPause == std::chrono::milliseconds(0)) return Open();
    auto pause = std::make_shared<asio::steady_timer>(io_, kReopenPause);
    pause->async_wait([this, pause](beast::error_code) { Open(); });
  }

  // Reads and drops whatever comes, until the exporter closes.
  void ReadUntilClosed(const tShared& connection) {
    connection->stream.async_read_some(asio::buffer(connection->scratch),
                                       [this, connection](beast::error_code error, size_t) {
                                         if (error) return Reopen(connection);
                                         ReadUntilClosed(connection);
                                       });
  }

  void Behave(const tShared& connection) {
    switch (kind_) {
      case eFlood::kIdle:
        return ReadUntilClosed(connection);
      case eFlood::kSlowHeaders:
        connection->request = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        Write(connection);
        DripHeader(connection);
        return ReadUntilClosed(connection);
      case eFlood::kIdleKeptAlive:
        connection->request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        Write(connection);
        return ReadUntilClosed(connection);
      case eFlood::kScraping:
        // Half keep their connection, half open one for each scrape.
        connection->keepAlive = (opened_ % 2) == 0;
        return Scrape(connection);
    }
  }

  void Write(const tShared& connection) {
    asio::async_write(connection->stream.socket(), asio::buffer(connection->request),
                      [connection](beast::error_code, size_t) {});
  }

  // One more byte of a header that never ends, every second.
  void DripHeader(const tShared& connection) {
    connection->timer.expires_after(1s);
    connection->timer.async_wait([this, connection](beast::error_code error) {
      if (error || !connection->stream.socket().is_open()) return;
      connection->request = "X";
      Write(connection);
      DripHeader(connection);
    });
  }

  void Scrape(const tShared& connection) {
    connection->request = std::string("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n") +
                          (connection->keepAlive ? "" : "Connection: close\r\n") + "\r\n";
    asio::async_write(connection->stream.socket(), asio::buffer(connection->request),
                      [this, connection](beast::error_code error, size_t) {
                        if (error) return Reopen(connection);
                        connection->parser.emplace();
                        connection->parser->body_limit(64 * 1024 * 1024);
                        http::async_read(connection->stream, connection->buffer, *connection->parser,
                                         [this, connection](beast::error_code readError, size_t) {
                                           if (readError || !connection->keepAlive) return Reopen(connection);
                                           Scrape(connection);
                                         });
                      });
  }

  eFlood kind_;
  tcp::endpoint endpoint_;
  asio::io_context io_;
  std::atomic<int> opened_{0};
  std::thread thread_;
};

// One scrape on a new connection, answered whole within the bound.
bool ProbeScrape(uint16_t port) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(kProbeBound);
  http::request<http::empty_body> request(http::verb::get, "/metrics", 11);
  request.set(http::field::host, "127.0.0.1");
  request.keep_alive(false);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  bool answered = false;
  stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), [&](beast::error_code error) {
    if (error) return;
    http::async_write(stream, request, [&](beast::error_code writeError, size_t) {
      if (writeError) return;
      http::async_read(stream, buffer, parser, [&](beast::error_code readError, size_t) {
        const std::string& body = parser.get().body();
        const std::string last = "\nhalvek_scrape_errors 0\n";
        answered = !readError && parser.get().result_int() == 200 && body.size() > last.size() &&
                   body.compare(body.size() - last.size(), last.size(), last) == 0;
      });
    });
  });
  io.run();
  return answered;
}

struct tUsage {
  long threads = 0;
  long memoryKib = 0;
};

// The exporter's threads and resident memory (Linux; nothing elsewhere).
tUsage UsageOf(unsigned long process) {
  tUsage usage;
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    if (name == "Threads:") fields >> usage.threads;
    if (name == "VmRSS:") fields >> usage.memoryKib;
  }
  return usage;
}

#ifndef _WIN32
// The exporter starts with the descriptors a process has by default, as a
// service would; the floods, from this process, need more.
void SetOpenFileLimit(rlim_t soft) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = std::min(soft, limit.rlim_max);
  setrlimit(RLIMIT_NOFILE, &limit);
}
#endif

class FloodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    system_ = std::make_unique<SimulatedSystem>(SteadyModel().dump());
#ifndef _WIN32
    SetOpenFileLimit(1024);
#endif
    exporter_ = std::make_unique<tBackgroundProcess>(
        HalvekmonPath(), std::vector<std::string>{"PXI2Slot9", "--network", "10.1.2.3", "--listen", "127.0.0.1:0"});
#ifndef _WIN32
    SetOpenFileLimit(RLIM_INFINITY);
#endif
    ASSERT_TRUE(exporter_->WaitForError("halvekmon: serving http://", kStartBound)) << exporter_->Err();
    port_ = PortInUrl(exporter_->Err());
    ASSERT_NE(port_, 0) << exporter_->Err();
    ASSERT_TRUE(ProbeScrape(port_));
    before_ = UsageOf(exporter_->Id());
  }

  // Probes during the flood: how many of the probe's scrapes were
  // answered in time, and the most the exporter used meanwhile.
  int ProbeThrough(eFlood kind, int connections) {
    tFlood flood(kind, connections, port_);
    EXPECT_TRUE(flood.Established(connections));
    int answered = 0;
    for (int i = 0; i < kProbes; ++i) {
      const auto next = std::chrono::steady_clock::now() + kProbeInterval;
      if (ProbeScrape(port_)) ++answered;
      const tUsage now = UsageOf(exporter_->Id());
      most_.threads = std::max(most_.threads, now.threads);
      most_.memoryKib = std::max(most_.memoryKib, now.memoryKib);
      std::this_thread::sleep_until(next);
    }
    return answered;
  }

  std::unique_ptr<SimulatedSystem> system_;
  std::unique_ptr<tBackgroundProcess> exporter_;
  uint16_t port_ = 0;
  tUsage before_;
  tUsage most_;
};

TEST_F(FloodTest, EveryFloodLetsTheProbesScrapesThroughWithinBoundedThreadsAndMemory) {
  const struct {
    const char* name;
    eFlood kind;
    int connections;
  } floods[] = {
      {"slow headers", eFlood::kSlowHeaders, 1000},
      {"idle connections", eFlood::kIdle, 2000},
      {"idle kept-alive connections", eFlood::kIdleKeptAlive, 2000},
      {"clients scraping in a loop", eFlood::kScraping, 200},
  };
  for (const auto& flood : floods) {
    const auto started = std::chrono::steady_clock::now();
    const int answered = ProbeThrough(flood.kind, flood.connections);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(answered, kLeastAnswered) << flood.connections << " " << flood.name << ": " << answered << " of "
                                        << kProbes << " probes answered within a second";
    std::cout << flood.connections << " " << flood.name << ": " << answered << " of " << kProbes << " in "
              << took.count() << " s\n";
  }
#ifndef _WIN32
  EXPECT_LE(most_.threads - before_.threads, kMostMoreThreads) << before_.threads << " threads before";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A sanitizer keeps freed memory aside and adds its own to each block:
  // the memory is its, not the exporter's.
  EXPECT_LE(most_.memoryKib - before_.memoryKib, kMostMoreMemoryKib) << before_.memoryKib << " KiB before";
#endif
  std::cout << "threads " << before_.threads << " -> " << most_.threads << ", memory " << before_.memoryKib << " -> "
            << most_.memoryKib << " KiB\n";
#endif
  // Once the floods are over, everything is as before.
  EXPECT_TRUE(ProbeScrape(port_));
}

}  // namespace
}  // namespace qxtest
