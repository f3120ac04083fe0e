// halvekmon --listen: the Prometheus exporter, until it is interrupted.
#include <atomic>
#include <cstdlib>
#include <iostream>

#include "tools/halvekmon/reading/Assessment.h"
#include "tools/halvekmon/cli/Commands.h"
#include "tools/halvekmon/exporter/Exporter.h"
#include "tools/halvekmon/os/HostPlatform.h"

namespace halvekmon {
namespace {

std::atomic<bool> gInterrupted{false};

}  // namespace

int ServeMetrics(const tOptions& options) {
  CatchInterrupts(gInterrupted);
  const std::optional<tListenAddress> address = ParseListenAddress(options.listen);
  // Changes of the parts' states go to standard error, the journal under a
  // service manager.
  tLiveSystem system(options, &std::cerr);
  tSharedReading reading(system, gInterrupted);
  int exitStatus = kExitOk;
  {
    tExporter exporter(reading, options.timeoutSeconds, options.intervalSeconds);
    std::string reason;
    if (!exporter.UseWebConfig(options.webConfigFile, reason)) {
      std::cerr << "halvekmon: " << reason << "\n";
      exitStatus = kExitUsage;
    } else if (!address || !exporter.Listen(*address, reason)) {
      std::cerr << "halvekmon: cannot listen on " << options.listen << ": " << reason << "\n";
      exitStatus = kExitCannotServe;
    } else {
      std::cerr << "halvekmon: serving " << exporter.MetricsUrl() << " (Ctrl-C to stop)" << std::endl;
      exporter.Serve(gInterrupted);
      std::cerr << "halvekmon: stopped\n";
    }
  }
  // A part still inside the library cannot be waited for: the process ends
  // without unwinding.
  if (!reading.AllIdle()) {
    std::cerr.flush();
    std::_Exit(exitStatus);
  }
  return exitStatus;
}

}  // namespace halvekmon
