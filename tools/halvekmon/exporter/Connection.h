// One client connection of the exporter, over plain TCP or TLS: requests are
// read and answered one after another on it, for as long as the client keeps
// it alive, each step within a bound of time, so that no slow or silent
// client holds a connection for long. A malformed request is answered with
// 400 and the connection closed. Everything but the checking of passwords
// and the slow work of a route runs on the network thread.
#pragma once

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "tools/halvekmon/exporter/ConnectionContext.h"
#include "tools/halvekmon/exporter/Routes.h"
#include "tools/halvekmon/exporter/WebSettings.h"

namespace halvekmon {

// A new connection's whole first request (after the TLS handshake, where
// there is one), and a kept-alive connection's next request from its first
// byte on, arrive within this long.
constexpr std::chrono::seconds kRequestTime(5);
// A kept-alive connection waits this long for its next request to begin.
constexpr std::chrono::seconds kIdleTime(60);
// An answer is sent within this long.
constexpr std::chrono::seconds kAnswerTime(10);
// A closing connection waits this long for the client to close too.
constexpr std::chrono::seconds kLingerTime(2);
// A scrape is a GET without a body: anything much larger is no scrape.
constexpr size_t kHeaderLimit = 8 * 1024;
constexpr size_t kBodyLimit = 1024;
// What a connection holds of what the client sent and it has not read yet.
constexpr size_t kBufferLimit = 16 * 1024;

// How a kind of stream begins and ends: plain TCP here, TLS in
// TlsConnection.cpp.
template <class tStream>
struct tStreamEnds;

template <>
struct tStreamEnds<boost::beast::tcp_stream> {
  static void Begin(boost::beast::tcp_stream&, const std::function<void(boost::beast::error_code)>& begun) {
    begun(boost::beast::error_code());
  }

  // Says it is done sending, then reads and drops what the client still
  // sends until it closes: closing a socket with unread data resets the
  // connection, and the client might then lose the answer.
  static void End(boost::beast::tcp_stream& stream, boost::asio::mutable_buffer scratch,
                  const std::function<void()>& ended) {
    boost::beast::error_code ignored;
    stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    Drain(stream, scratch, ended);
  }

  static void Drain(boost::beast::tcp_stream& stream, boost::asio::mutable_buffer scratch,
                    const std::function<void()>& ended) {
    stream.async_read_some(scratch, [&stream, scratch, ended](boost::beast::error_code error, size_t) {
      if (error) return ended();
      Drain(stream, scratch, ended);
    });
  }
};

template <class tStream>
class tConnection : public std::enable_shared_from_this<tConnection<tStream>>, public tConnectionRoster::tMember {
 public:
  template <class... tStreamArguments>
  tConnection(tConnectionContext& context, std::shared_ptr<const tWebSettings> settings,
              tStreamArguments&&... streamArguments)
      : stream_(std::forward<tStreamArguments>(streamArguments)...),
        context_(context),
        settings_(std::move(settings)),
        buffer_(kBufferLimit) {
    context_.roster.Join(*this);
  }
  ~tConnection() override { context_.roster.Leave(*this); }
  tConnection(const tConnection&) = delete;
  tConnection& operator=(const tConnection&) = delete;

  void Start() {
    context_.roster.Waiting(*this);
    Lowest().expires_after(kRequestTime);
    tStreamEnds<tStream>::Begin(stream_, [self = this->shared_from_this()](boost::beast::error_code error) {
      if (self->closed_) return;
      if (error) return self->Close();
      self->ReadRequest();
    });
  }

  void CloseNow() override { Close(); }

 private:
  using tParser = boost::beast::http::request_parser<boost::beast::http::string_body>;
  using tSerializer = boost::beast::http::response_serializer<boost::beast::http::string_body>;
  static constexpr size_t kFirstRead = 1024;

  boost::beast::tcp_stream& Lowest() { return boost::beast::get_lowest_layer(stream_); }

  // The next request on a kept-alive connection: it may have come with the
  // last one already; else it may take the idle time to begin.
  void AwaitRequest() {
    context_.roster.Waiting(*this);
    if (buffer_.size() > 0) {
      Lowest().expires_after(kRequestTime);
      return ReadRequest();
    }
    Lowest().expires_after(kIdleTime);
    stream_.async_read_some(buffer_.prepare(kFirstRead),
                            [self = this->shared_from_this()](boost::beast::error_code error, size_t got) {
                              if (self->closed_) return;
                              if (error) return self->Close();
                              self->buffer_.commit(got);
                              self->Lowest().expires_after(kRequestTime);
                              self->ReadRequest();
                            });
  }

  void ReadRequest() {
    request_ = tRequest();
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(kBodyLimit);
    boost::beast::http::async_read(
        stream_, buffer_, *parser_,
        [self = this->shared_from_this()](boost::beast::error_code error, size_t) { self->OnRequest(error); });
  }

  static bool Malformed(const boost::beast::error_code& error) {
    namespace http = boost::beast::http;
    return error.category() == http::make_error_code(http::error::bad_target).category() &&
           error != http::error::end_of_stream && error != http::error::partial_message;
  }

  void OnRequest(boost::beast::error_code error) {
    namespace http = boost::beast::http;
    if (closed_) return;
    if (error == http::error::header_limit) return Refuse(http::status::request_header_fields_too_large);
    if (error == http::error::body_limit) return Refuse(http::status::payload_too_large);
    if (Malformed(error)) return Refuse(http::status::bad_request);
    if (error) return Close();
    context_.roster.Busy(*this);
    Lowest().expires_never();
    request_ = parser_->release();
    arrived_ = std::chrono::steady_clock::now();
    if (!settings_->admits) return Route();
    boost::asio::post(context_.checks, [self = this->shared_from_this()] {
      bool admitted = false;
      try {
        admitted = self->settings_->admits(std::string(self->request_[http::field::authorization]));
      } catch (...) {
        // Out of memory, say: the request is not let in.
      }
      boost::asio::post(self->stream_.get_executor(), [self, admitted] { admitted ? self->Route() : self->Unauthorized(); });
    });
  }

  void Route() {
    namespace http = boost::beast::http;
    const http::verb method = request_.method();
    if (method != http::verb::get && method != http::verb::head) {
      tResponse response = PlainResponse(http::status::method_not_allowed, "Only GET and HEAD are served here.\n");
      response.set(http::field::allow, "GET, HEAD");
      return Send(std::move(response));
    }
    const tRoute* route = FindRoute(context_.routes, request_);
    if (route == nullptr) return Send(PlainResponse(http::status::not_found, "Not found: the metrics are at /metrics.\n"));
    route->serve(request_, arrived_, Reply());
  }

  tReply Reply() {
    return [self = this->shared_from_this()](tResponse response) {
      boost::asio::post(self->stream_.get_executor(),
                        [self, response = std::move(response)]() mutable { self->Send(std::move(response)); });
    };
  }

  void Unauthorized() {
    namespace http = boost::beast::http;
    tResponse response = PlainResponse(http::status::unauthorized, "A user name and password are needed here.\n");
    response.set(http::field::www_authenticate, "Basic realm=\"halvekmon\", charset=\"UTF-8\"");
    Send(std::move(response));
  }

  // A request that is too large or malformed is answered, and the
  // connection closed.
  void Refuse(boost::beast::http::status status) {
    context_.roster.Busy(*this);
    request_ = tRequest();
    const bool tooLarge = status != boost::beast::http::status::bad_request;
    Send(PlainResponse(status, tooLarge ? "Request too large.\n" : "Bad request: this is an HTTP server.\n"), true);
  }

  void Send(tResponse response, bool thenClose = false) {
    namespace http = boost::beast::http;
    if (closed_) return;
    response.version(request_.version());
    response.keep_alive(!thenClose && request_.keep_alive());
    response.set(http::field::server, "halvekmon");
    response.prepare_payload();
    serializer_.reset();
    response_ = std::move(response);
    serializer_.emplace(response_);
    Lowest().expires_after(kAnswerTime);
    auto sent = [self = this->shared_from_this()](boost::beast::error_code error, size_t) { self->OnSent(error); };
    if (request_.method() == http::verb::head) {
      http::async_write_header(stream_, *serializer_, std::move(sent));
    } else {
      http::async_write(stream_, *serializer_, std::move(sent));
    }
  }

  void OnSent(boost::beast::error_code error) {
    if (closed_) return;
    if (error) return Close();
    if (!response_.keep_alive()) return End();
    AwaitRequest();
  }

  // Ends the connection in order, and closes it once the client has closed
  // too or a moment has passed.
  void End() {
    context_.roster.Closing(*this);
    Lowest().expires_after(kLingerTime);
    tStreamEnds<tStream>::End(stream_, boost::asio::buffer(scratch_), [self = this->shared_from_this()] { self->Close(); });
  }

  // At once; what is still pending ends with an error.
  void Close() {
    closed_ = true;
    context_.roster.Leave(*this);
    Lowest().close();
  }

  tStream stream_;
  tConnectionContext& context_;
  std::shared_ptr<const tWebSettings> settings_;
  boost::beast::flat_buffer buffer_;
  std::optional<tParser> parser_;
  tRequest request_;
  std::chrono::steady_clock::time_point arrived_;
  tResponse response_;
  std::optional<tSerializer> serializer_;
  char scratch_[4096];
  bool closed_ = false;
};

}  // namespace halvekmon
