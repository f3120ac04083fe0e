// Where the exporter listens: "[ADDRESS]:PORT", for example ":10121" (every
// IPv4 address), "127.0.0.1:10121", "[::1]:10121" or "localhost:10121".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace halvekmon {

// The exporter's port, free in the Prometheus list of exporter ports.
constexpr uint16_t kDefaultExporterPort = 10121;

struct tListenAddress {
  std::string host;  // never empty: "0.0.0.0" when none was given
  uint16_t port = kDefaultExporterPort;  // 0: any free port
};

// Nothing when `text` is not of that form.
std::optional<tListenAddress> ParseListenAddress(const std::string& text);

}  // namespace halvekmon
