#include "tools/halvekmon/exporter/Exporter.h"

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "tools/halvekmon/os/HostPlatform.h"

namespace halvekmon {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// A scrape is a GET without a body: anything much larger is no scrape.
constexpr size_t kHeaderLimit = 8 * 1024;
constexpr size_t kBodyLimit = 1024;
// Beyond this many open connections a new one is closed at once.
constexpr int kMostConnections = 64;
// How long a kept-alive connection may wait for its next request.
constexpr std::chrono::seconds kIdleTime(120);
// How long a closing connection waits for the client to close too.
constexpr std::chrono::seconds kLingerTime(2);
// Scrapes that wait for a reading at the same time.
constexpr int kScrapeThreads = 8;

constexpr char kMetricsType[] = "text/plain; version=0.0.4; charset=utf-8";

constexpr char kIndexPage[] =
    "<!DOCTYPE html>\n"
    "<html>\n"
    "<head><meta charset=\"utf-8\"><title>halvekmon</title></head>\n"
    "<body>\n"
    "<h1>halvekmon</h1>\n"
    "<p>The health of this PXI system: voltage rails, temperatures, fans, processors and memory.</p>\n"
    "<p><a href=\"/metrics\">Metrics</a></p>\n"
    "</body>\n"
    "</html>\n";

using tRequest = http::request<http::string_body>;
using tResponse = http::response<http::string_body>;

// Prometheus says how long it waits for the answer; the reading leaves a
// little of that for the answer's way back.
std::chrono::milliseconds ScrapeDeadline(const tRequest& request, double timeoutSeconds) {
  double seconds = timeoutSeconds;
  const auto header = request.find("X-Prometheus-Scrape-Timeout-Seconds");
  if (header != request.end()) {
    const std::string text(header->value());
    char* end = nullptr;
    const double offered = std::strtod(text.c_str(), &end);
    if (end != text.c_str() && std::isfinite(offered) && offered > 0) {
      seconds = std::min(seconds, offered - std::min(0.5, offered * 0.1));
    }
  }
  return std::chrono::milliseconds(static_cast<int64_t>(std::max(seconds, 0.05) * 1000));
}

}  // namespace

class tExporter::tServer {
 public:
  tServer(tSharedReading& reading, double timeoutSeconds)
      : reading_(reading),
        timeoutSeconds_(timeoutSeconds),
        acceptor_(io_),
        watch_(io_),
        retry_(io_),
        scrapes_(kScrapeThreads) {}

  ~tServer() { scrapes_.join(); }

  bool Listen(const tListenAddress& address, std::string& reason);
  std::string MetricsUrl() const { return url_; }
  void Serve(const std::atomic<bool>& interrupted);

 private:
  class tConnection;

  void Accept();
  void WatchForInterrupt(const std::atomic<bool>& interrupted);

  tSharedReading& reading_;
  double timeoutSeconds_;
  std::atomic<int> connections_{0};
  std::string url_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  asio::steady_timer watch_;
  asio::steady_timer retry_;
  asio::thread_pool scrapes_;
};

// One client connection: requests are read and answered one after another
// on it, for as long as the client keeps it alive.
class tExporter::tServer::tConnection : public std::enable_shared_from_this<tConnection> {
 public:
  tConnection(tcp::socket socket, tServer& server) : stream_(std::move(socket)), server_(server) {
    ++server_.connections_;
  }
  ~tConnection() { --server_.connections_; }

  void ReadRequest() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(kBodyLimit);
    stream_.expires_after(kIdleTime);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, size_t) { self->OnRequest(error); });
  }

 private:
  void OnRequest(beast::error_code error) {
    if (error == http::error::header_limit) return Refuse(http::status::request_header_fields_too_large);
    if (error == http::error::body_limit) return Refuse(http::status::payload_too_large);
    if (error) return Close();
    Answer(parser_->release());
  }

  void Answer(const tRequest& request) {
    const bool keepAlive = request.keep_alive();
    if (request.method() != http::verb::get) {
      tResponse response = Plain(http::status::method_not_allowed, "Only GET is served here.\n", keepAlive);
      response.set(http::field::allow, "GET");
      return Send(std::move(response));
    }
    const std::string target(request.target());
    const std::string path = target.substr(0, target.find('?'));
    if (path == "/metrics") return Scrape(ScrapeDeadline(request, server_.timeoutSeconds_), keepAlive);
    if (path == "/") {
      tResponse response(http::status::ok, 11);
      response.set(http::field::content_type, "text/html; charset=utf-8");
      response.body() = kIndexPage;
      response.keep_alive(keepAlive);
      return Send(std::move(response));
    }
    Send(Plain(http::status::not_found, "Not found: the metrics are at /metrics.\n", keepAlive));
  }

  // The reading may take until its deadline: it runs on a thread of its
  // own, and the answer goes out on the connection's thread again.
  void Scrape(std::chrono::milliseconds deadline, bool keepAlive) {
    asio::post(server_.scrapes_, [self = shared_from_this(), deadline, keepAlive] {
      const std::shared_ptr<const std::string> text = self->server_.reading_.Scrape(deadline);
      asio::post(self->server_.io_, [self, text, keepAlive] {
        tResponse response(http::status::ok, 11);
        response.set(http::field::content_type, kMetricsType);
        response.body() = *text;
        response.keep_alive(keepAlive);
        self->Send(std::move(response));
      });
    });
  }

  static tResponse Plain(http::status status, const char* text, bool keepAlive) {
    tResponse response(status, 11);
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.body() = text;
    response.keep_alive(keepAlive);
    return response;
  }

  // A request too large is answered and the connection closed: the rest of
  // it is read and dropped for a moment first, as closing a socket with
  // unread data resets the connection, and the client might then lose the
  // answer.
  void Refuse(http::status status) { Send(Plain(status, "Request too large.\n", false)); }

  void Drain() {
    stream_.async_read_some(asio::buffer(drain_), [self = shared_from_this()](beast::error_code error, size_t) {
      if (error) return self->stream_.close();
      self->Drain();
    });
  }

  void Send(tResponse response) {
    response_ = std::move(response);
    response_.set(http::field::server, "halvekmon");
    response_.prepare_payload();
    stream_.expires_after(kIdleTime);
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code error, size_t) {
      if (error || !self->response_.keep_alive()) return self->Close();
      self->ReadRequest();
    });
  }

  // Says it is done sending, and closes once the client has closed too (or
  // a moment has passed).
  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kLingerTime);
    Drain();
  }

  beast::tcp_stream stream_;
  tServer& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  tResponse response_;
  char drain_[4096];
};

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
  url_ = "http://" + host + ":" + std::to_string(bound.port()) + "/metrics";
  return true;
}

void tExporter::tServer::Accept() {
  acceptor_.async_accept(io_, [this](beast::error_code error, tcp::socket socket) {
    if (!acceptor_.is_open()) return;
    if (error) {
      // Out of descriptors, say: try again in a moment rather than at once.
      retry_.expires_after(std::chrono::milliseconds(200));
      retry_.async_wait([this](beast::error_code) { Accept(); });
      return;
    }
    if (connections_ < kMostConnections) std::make_shared<tConnection>(std::move(socket), *this)->ReadRequest();
    Accept();
  });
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

void tExporter::tServer::Serve(const std::atomic<bool>& interrupted) {
  Accept();
  WatchForInterrupt(interrupted);
  io_.run();
}

tExporter::tExporter(tSharedReading& reading, double timeoutSeconds)
    : server_(std::make_unique<tServer>(reading, timeoutSeconds)) {}

tExporter::~tExporter() = default;

bool tExporter::Listen(const tListenAddress& address, std::string& reason) { return server_->Listen(address, reason); }

std::string tExporter::MetricsUrl() const { return server_->MetricsUrl(); }

void tExporter::Serve(const std::atomic<bool>& interrupted) { server_->Serve(interrupted); }

}  // namespace halvekmon
