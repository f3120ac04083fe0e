#include "tools/halvekmon/cli/ListenAddress.h"

#include <cctype>
#include <cstdlib>

namespace halvekmon {
namespace {

bool ParsePort(const std::string& text, uint16_t& port) {
  if (text.empty() || text.size() > 5) return false;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

std::optional<tListenAddress> ParseListenAddress(const std::string& text) {
  tListenAddress address;
  std::string host;
  std::string port;
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find("]:");
    if (close == std::string::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    if (host.empty()) return std::nullopt;
  } else {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.find(':') != std::string::npos) return std::nullopt;  // IPv6 goes in brackets
  }
  if (!ParsePort(port, address.port)) return std::nullopt;
  address.host = host.empty() ? "0.0.0.0" : host;
  return address;
}

}  // namespace halvekmon
