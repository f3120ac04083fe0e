// The Prometheus exporter's HTTP server: GET /metrics answers with the text
// exposition format of a fresh reading, GET / with a page that links to it;
// any other path gets 404, and a request too large is refused.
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
  tExporter(tSharedReading& reading, double timeoutSeconds);
  ~tExporter();
  tExporter(const tExporter&) = delete;
  tExporter& operator=(const tExporter&) = delete;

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
