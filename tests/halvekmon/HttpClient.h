// A plain HTTP client for the exporter's tests, on the loopback interface.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qxtest {

struct tHttpReply {
  int status = 0;
  std::string contentType;
  std::string body;
};

using tHeaders = std::vector<std::pair<std::string, std::string>>;

// GET http://127.0.0.1:PORT/TARGET.
tHttpReply HttpGet(uint16_t port, const std::string& target, const tHeaders& headers = {});

// Several GETs one after another on one kept-alive connection.
std::vector<tHttpReply> HttpGetKeptAlive(uint16_t port, const std::string& target, int count);

// Sends `request` as it stands and returns everything the server sends back
// until it closes the connection.
std::string HttpExchange(uint16_t port, const std::string& request);

// A port on the loopback interface that nothing listens on just now.
uint16_t FreeLoopbackPort();

// The port of the first "http://HOST:PORT/" or "https://HOST:PORT/" in `text`, or 0.
uint16_t PortInUrl(const std::string& text);

}  // namespace qxtest
