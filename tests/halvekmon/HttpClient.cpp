#include "tests/halvekmon/HttpClient.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdlib>

namespace qxtest {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

tcp::endpoint Loopback(uint16_t port) { return {asio::ip::make_address("127.0.0.1"), port}; }

tHttpReply Exchange(tcp::socket& socket, beast::flat_buffer& buffer, uint16_t port, const std::string& target,
                    const tHeaders& headers, bool keepAlive) {
  http::request<http::empty_body> request(http::verb::get, target, 11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  for (const auto& header : headers) request.set(header.first, header.second);
  request.keep_alive(keepAlive);
  http::write(socket, request);
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  http::read(socket, buffer, parser);
  const auto& response = parser.get();
  tHttpReply reply;
  reply.status = static_cast<int>(response.result_int());
  reply.contentType = std::string(response[http::field::content_type]);
  reply.body = response.body();
  return reply;
}

}  // namespace

tHttpReply HttpGet(uint16_t port, const std::string& target, const tHeaders& headers) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(Loopback(port));
  beast::flat_buffer buffer;
  return Exchange(socket, buffer, port, target, headers, false);
}

std::vector<tHttpReply> HttpGetKeptAlive(uint16_t port, const std::string& target, int count) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(Loopback(port));
  beast::flat_buffer buffer;
  std::vector<tHttpReply> replies;
  for (int i = 0; i < count; ++i) replies.push_back(Exchange(socket, buffer, port, target, {}, true));
  return replies;
}

std::string HttpExchange(uint16_t port, const std::string& request) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(Loopback(port));
  beast::error_code error;
  asio::write(socket, asio::buffer(request), error);
  std::string answer;
  char chunk[4096];
  for (;;) {
    const size_t got = socket.read_some(asio::buffer(chunk), error);
    answer.append(chunk, got);
    if (error) break;
  }
  return answer;
}

uint16_t FreeLoopbackPort() {
  asio::io_context io;
  tcp::acceptor acceptor(io, Loopback(0));
  return acceptor.local_endpoint().port();
}

uint16_t PortInUrl(const std::string& text) {
  const size_t host = text.find("://");
  if (host == std::string::npos) return 0;
  const size_t colon = text.find(':', host + 3);
  if (colon == std::string::npos) return 0;
  return static_cast<uint16_t>(std::strtoul(text.c_str() + colon + 1, nullptr, 10));
}

}  // namespace qxtest
