// The monitor's two commands: look at the parts (once or again and again),
// and write fan settings.
#pragma once

#include "tools/halvekmon/cli/Options.h"

namespace halvekmon {

// Shows the parts in the chosen format; returns the exit status.
int ShowParts(const tOptions& options);

// Writes each --set and reads it back; returns the exit status.
int ApplyFanSettings(const tOptions& options);

// Serves the readings to Prometheus until interrupted (--listen).
int ServeMetrics(const tOptions& options);

// One look as a monitoring plugin: status line, performance data and the
// plugin's exit status (--check).
int RunCheck(const tOptions& options);

}  // namespace halvekmon
