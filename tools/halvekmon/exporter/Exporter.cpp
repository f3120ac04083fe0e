#include "tools/halvekmon/exporter/Exporter.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <vector>

#include "tools/halvekmon/exporter/Connection.h"
#include "tools/halvekmon/exporter/ConnectionContext.h"
#include "tools/halvekmon/exporter/ConnectionRoster.h"
#include "tools/halvekmon/exporter/Routes.h"
#include "tools/halvekmon/exporter/ScrapeBudget.h"
#include "tools/halvekmon/exporter/StatusPage.h"
#include "tools/halvekmon/exporter/TlsConnection.h"
#include "tools/halvekmon/exporter/WebConfigWatch.h"
#include "tools/halvekmon/os/HostPlatform.h"

namespace halvekmon {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Open connections at most: well within the 1,024 descriptors a process
// has by default, with room for the parts' own. At the limit the longest
// idle connection makes room for a new one.
constexpr size_t kMostConnections = 512;
// Threads for scrapes (which wait for a reading) and password checks.
constexpr int kScrapeThreads = 8;
// How often the web configuration's files are looked at for a change.
constexpr std::chrono::seconds kRecheckInterval(1);

constexpr char kMetricsType[] = "text/plain; version=0.0.4; charset=utf-8";

std::optional<std::string> Header(const tRequest& request, const char* name) {
  const auto field = request.find(name);
  if (field == request.end()) return std::nullopt;
  return std::string(field->value());
}

}  // namespace

class tExporter::tServer {
 public:
  tServer(tSharedReading& reading, double timeoutSeconds, double intervalSeconds)
      : reading_(reading),
        timeoutSeconds_(timeoutSeconds),
        interval_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(intervalSeconds))),
        lastScrapeBudgetMs_(ScrapeBudget(std::nullopt, timeoutSeconds).count()),
        roster_(kMostConnections),
        routes_(Routes()),
        scrapes_(kScrapeThreads),
        context_{roster_, routes_, scrapes_},
        acceptor_(io_),
        watch_(io_),
        retry_(io_),
        recheck_(io_),
        reloadSignal_(io_),
        passTimer_(io_) {}

  ~tServer() { scrapes_.join(); }

  bool UseWebConfig(const std::string& path, std::string& problem) {
    return path.empty() || webConfig_.Load(path, problem);
  }
  bool Listen(const tListenAddress& address, std::string& reason);
  std::string MetricsUrl() const { return url_; }
  void Serve(const std::atomic<bool>& interrupted);

 private:
  std::vector<tRoute> Routes();
  void ServeMetrics(const tRequest& request, std::chrono::steady_clock::time_point arrived, tReply reply);
  void ServeStatus(bool page, tReply reply);
  void ReadAtInterval();
  void WaitForInterval(std::chrono::steady_clock::duration wait);

  void Accept();
  void StartConnection(tcp::socket socket);
  void WatchForInterrupt(const std::atomic<bool>& interrupted);
  void RecheckWebConfig();
  void ReloadOnSignal();

  tSharedReading& reading_;
  double timeoutSeconds_;
  std::chrono::steady_clock::duration interval_;
  // The time the last scrape had for its reading. A reading of the exporter's
  // own keeps to it, so that a scrape that arrives during that reading and
  // shares it is still answered within its own time.
  std::atomic<int64_t> lastScrapeBudgetMs_;
  tStatusTexts statusTexts_;
  std::string url_;
  // Declared before the network context, whose pending work (connections)
  // refers to them until it is destroyed.
  tConnectionRoster roster_;
  std::vector<tRoute> routes_;
  tWebConfigWatch webConfig_;
  asio::thread_pool scrapes_;
  tConnectionContext context_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  asio::steady_timer watch_;
  asio::steady_timer retry_;
  asio::steady_timer recheck_;
  asio::signal_set reloadSignal_;
  asio::steady_timer passTimer_;
};

std::vector<tRoute> tExporter::tServer::Routes() {
  return {
      {"/metrics",
       [this](const tRequest& request, std::chrono::steady_clock::time_point arrived, tReply reply) {
         ServeMetrics(request, arrived, std::move(reply));
       }},
      {"/", [this](const tRequest&, std::chrono::steady_clock::time_point, tReply reply) {
         ServeStatus(true, std::move(reply));
       }},
      {"/status.json", [this](const tRequest&, std::chrono::steady_clock::time_point, tReply reply) {
         ServeStatus(false, std::move(reply));
       }},
  };
}

// The page and its data come from the last reading; only before the first
// one does a request wait for a reading of its own.
void tExporter::tServer::ServeStatus(bool page, tReply reply) {
  asio::post(scrapes_, [this, page, reply = std::move(reply)] {
    try {
      std::shared_ptr<const tSnapshot> snapshot = reading_.Latest();
      if (!snapshot) {
        const auto now = std::chrono::steady_clock::now();
        std::string problem;
        reading_.Scrape(now, now + ScrapeBudget(std::nullopt, timeoutSeconds_), problem);
        snapshot = reading_.Latest();
      }
      if (!snapshot) return reply(PlainResponse(http::status::service_unavailable, "No reading yet.\n"));
      const tStatusTexts::tTexts texts = statusTexts_.For(snapshot, reading_.History());
      tResponse response(http::status::ok, 11);
      response.set(http::field::cache_control, "no-store");
      response.set(http::field::content_type, page ? "text/html; charset=utf-8" : "application/json");
      response.body() = page ? *texts.page : *texts.document;
      reply(std::move(response));
    } catch (const std::exception& error) {
      std::cerr << "halvekmon: the status page failed: " << error.what() << std::endl;
    }
  });
}

// A reading of its own whenever none was taken for an interval, so that the
// page and its history stay current between scrapes (or without any). The
// first comes an interval after the start, so that a scrape at once reads
// within its own time.
void tExporter::tServer::ReadAtInterval() {
  const auto since = std::chrono::steady_clock::now() - reading_.LastReadAt();
  const bool due = since >= interval_;
  WaitForInterval(due ? interval_ : interval_ - since);
  if (due) {
    asio::post(scrapes_, [this] {
      const auto now = std::chrono::steady_clock::now();
      std::string problem;
      try {
        if (!reading_.Scrape(now, now + std::chrono::milliseconds(lastScrapeBudgetMs_.load()), problem)) {
          std::cerr << "halvekmon: a reading failed: " << problem << std::endl;
        }
      } catch (const std::exception& error) {
        std::cerr << "halvekmon: a reading failed: " << error.what() << std::endl;
      }
    });
  }
}

void tExporter::tServer::WaitForInterval(std::chrono::steady_clock::duration wait) {
  passTimer_.expires_after(wait);
  passTimer_.async_wait([this](beast::error_code error) {
    if (!error) ReadAtInterval();
  });
}

// The reading may take until its deadline, which counts from the request's
// arrival: it runs on a thread of its own, and the answer goes out on the
// network thread again.
void tExporter::tServer::ServeMetrics(const tRequest& request, std::chrono::steady_clock::time_point arrived,
                                      tReply reply) {
  const std::chrono::milliseconds budget =
      ScrapeBudget(Header(request, "X-Prometheus-Scrape-Timeout-Seconds"), timeoutSeconds_);
  lastScrapeBudgetMs_ = budget.count();
  const auto deadline = arrived + budget;
  asio::post(scrapes_, [this, arrived, deadline, reply = std::move(reply)] {
    try {
      std::string problem;
      const std::shared_ptr<const std::string> text = reading_.Scrape(arrived, deadline, problem);
      if (!text) {
        std::cerr << "halvekmon: a scrape failed: " << problem << std::endl;
        return reply(PlainResponse(http::status::internal_server_error, "The reading failed: " + problem + "\n"));
      }
      tResponse response(http::status::ok, 11);
      response.set(http::field::content_type, kMetricsType);
      response.body() = *text;
      reply(std::move(response));
    } catch (const std::exception& error) {
      // Out of memory while answering: the connection is not answered, and
      // closes when the client gives up.
      std::cerr << "halvekmon: a scrape failed: " << error.what() << std::endl;
    }
  });
}

bool tExporter::tServer::Listen(const tListenAddress& address, std::string& reason) {
  beast::error_code error;
  tcp::resolver resolver(io_);
  const auto endpoints = resolver.resolve(address.host, std::to_string(address.port),
                                          tcp::resolver::passive | tcp::resolver::numeric_service, error);
  if (error || endpoints.empty()) {
    reason = "cannot resolve " + address.host + ": " + error.message();
    return false;
  }
  const tcp::endpoint endpoint = endpoints.begin()->endpoint();
  acceptor_.open(endpoint.protocol(), error);
  if (!error && ListenSocketsReuseAddress()) acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor_.bind(endpoint, error);
  if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    reason = error.message();
    return false;
  }
  const tcp::endpoint bound = acceptor_.local_endpoint(error);
  const std::string host = bound.address().is_v6() ? "[" + bound.address().to_string() + "]" : bound.address().to_string();
  const std::string scheme = webConfig_.Current()->tls ? "https://" : "http://";
  url_ = scheme + host + ":" + std::to_string(bound.port()) + "/metrics";
  return true;
}

void tExporter::tServer::Accept() {
  acceptor_.async_accept(io_, [this](beast::error_code error, tcp::socket socket) {
    if (!acceptor_.is_open()) return;
    if (error) {
      // Out of descriptors, say: an idle connection makes room, and the
      // next try comes in a moment rather than at once.
      const bool madeRoom = error == asio::error::no_descriptors && roster_.CloseLongestIdle();
      retry_.expires_after(std::chrono::milliseconds(madeRoom ? 1 : 200));
      retry_.async_wait([this](beast::error_code) { Accept(); });
      return;
    }
    // With every connection being answered, the newcomer is the one that
    // cannot be served.
    if (roster_.MakeRoom()) StartConnection(std::move(socket));
    Accept();
  });
}

void tExporter::tServer::StartConnection(tcp::socket socket) {
  const std::shared_ptr<const tWebSettings> settings = webConfig_.Current();
  if (settings->tls) return StartTlsConnection(std::move(socket), settings, context_);
  std::make_shared<tConnection<beast::tcp_stream>>(context_, settings, std::move(socket))->Start();
}

void tExporter::tServer::WatchForInterrupt(const std::atomic<bool>& interrupted) {
  watch_.expires_after(std::chrono::milliseconds(100));
  watch_.async_wait([this, &interrupted](beast::error_code) {
    if (!interrupted) return WatchForInterrupt(interrupted);
    beast::error_code ignored;
    acceptor_.close(ignored);
    io_.stop();
  });
}

void tExporter::tServer::RecheckWebConfig() {
  recheck_.expires_after(kRecheckInterval);
  recheck_.async_wait([this](beast::error_code error) {
    if (error) return;
    webConfig_.Recheck(false);
    RecheckWebConfig();
  });
}

void tExporter::tServer::ReloadOnSignal() {
  reloadSignal_.async_wait([this](beast::error_code error, int) {
    if (error) return;
    webConfig_.Recheck(true);
    ReloadOnSignal();
  });
}

void tExporter::tServer::Serve(const std::atomic<bool>& interrupted) {
  Accept();
  WaitForInterval(interval_);
  WatchForInterrupt(interrupted);
  if (webConfig_.Watching()) {
    RecheckWebConfig();
#ifdef SIGHUP
    beast::error_code ignored;
    reloadSignal_.add(SIGHUP, ignored);
    ReloadOnSignal();
#endif
  }
  io_.run();
}

tExporter::tExporter(tSharedReading& reading, double timeoutSeconds, double intervalSeconds)
    : server_(std::make_unique<tServer>(reading, timeoutSeconds, intervalSeconds)) {}

tExporter::~tExporter() = default;

bool tExporter::UseWebConfig(const std::string& path, std::string& problem) {
  return server_->UseWebConfig(path, problem);
}

bool tExporter::Listen(const tListenAddress& address, std::string& reason) { return server_->Listen(address, reason); }

std::string tExporter::MetricsUrl() const { return server_->MetricsUrl(); }

void tExporter::Serve(const std::atomic<bool>& interrupted) { server_->Serve(interrupted); }

}  // namespace halvekmon
