// halvekmon: the command-line monitor of a PXI or PXI Express system, a client
// of the qxhalvek library like any other.
#include "tools/halvekmon/cli/Commands.h"
#include "tools/halvekmon/cli/Options.h"
#include "tools/halvekmon/os/HostPlatform.h"

int main(int argc, char** argv) {
  halvekmon::PrepareStandardOutput();
  halvekmon::tOptions options;
  if (const auto done = halvekmon::ParseOptions(argc, argv, options)) return *done;
  if (!options.fanSettings.empty()) return halvekmon::ApplyFanSettings(options);
  if (!options.listen.empty()) return halvekmon::ServeMetrics(options);
  if (options.check) return halvekmon::RunCheck(options);
  return halvekmon::ShowParts(options);
}
