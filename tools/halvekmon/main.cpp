// halvekmon: the command-line monitor of a PXI or PXI Express system, a client
// of the qxhalvek library like any other.
#include "tools/halvekmon/cli/Commands.h"
#include "tools/halvekmon/cli/Options.h"
#include "tools/halvekmon/os/HostPlatform.h"
#include "tools/halvekmon/output/StandardStreams.h"

int main(int argc, char** argv) {
  halvekmon::PrepareStandardOutput();
  halvekmon::UseMonitorStreams();
  // Ctrl-C or SIGTERM ends a one-shot look or --set at once, even while a
  // part keeps the library waiting; --watch and --listen catch them to end
  // in order instead.
  halvekmon::EndOnInterrupt(halvekmon::eStandardStream::kError, "halvekmon: interrupted\n", 130);
  halvekmon::tOptions options;
  if (const auto done = halvekmon::ParseOptions(argc, argv, options)) return *done;
  if (!options.fanSettings.empty()) return halvekmon::ApplyFanSettings(options);
  if (!options.listen.empty()) return halvekmon::ServeMetrics(options);
  if (options.check) {
    // A monitoring plugin says everything on standard output, in its form.
    halvekmon::EndOnInterrupt(halvekmon::eStandardStream::kOutput, "HALVEK UNKNOWN - interrupted\n", 3);
    return halvekmon::RunCheck(options);
  }
  return halvekmon::ShowParts(options);
}
