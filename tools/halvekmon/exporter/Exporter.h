// The Prometheus exporter's HTTP server: GET /metrics answers with the text
// exposition format of a fresh reading, GET / with the status page and
// GET /status.json with its data, both from the last reading;
// HEAD answers either without the body, any other path gets 404, and a
// request too large or malformed is refused. A web configuration file adds
// TLS and basic auth. Floods of idle, slow or busy clients are bounded
// (Connection.h, ConnectionRoster.h), so that a scrape always gets through.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "tools/halvekmon/cli/ListenAddress.h"
#include "tools/halvekmon/exporter/SharedReading.h"

namespace halvekmon {

class tExporter {
 public:
  // Each scrape reads within the deadline that Prometheus sends along, and
  // never longer than `timeoutSeconds`.
  // Without a scrape, the parts are read every `intervalSeconds`, so that
  // the status page and its history stay current.
  tExporter(tSharedReading& reading, double timeoutSeconds, double intervalSeconds);
  ~tExporter();
  tExporter(const tExporter&) = delete;
  tExporter& operator=(const tExporter&) = delete;

  // TLS and basic auth as the web configuration file at `path` sets them
  // (an empty path: plain HTTP, no auth); the file is read again whenever
  // it, or a file it names, changes, and on SIGHUP. False with `problem`
  // when the file cannot be used. Before Listen.
  bool UseWebConfig(const std::string& path, std::string& problem);

  // Binds the address; false with `reason` when it cannot.
  bool Listen(const tListenAddress& address, std::string& reason);
  // Where the metrics are served, e.g. "http://127.0.0.1:10121/metrics".
  std::string MetricsUrl() const;

  // Answers requests until `interrupted` is set.
  void Serve(const std::atomic<bool>& interrupted);

 private:
  class tServer;
  std::unique_ptr<tServer> server_;
};

}  // namespace halvekmon
