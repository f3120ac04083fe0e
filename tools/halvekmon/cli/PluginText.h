// Text in the output of a monitoring plugin. Nagios and Icinga take the
// first "|" of the output as the start of the performance data, and a label
// of the performance data ends at its "=": a name from the hardware or the
// command line must bring neither where it does not belong.
#pragma once

#include <string>

namespace halvekmon {

// Safe text (see TextSafety.h) on one line, with "|" as "/".
std::string PluginText(const std::string& text);

// A performance data label, quoted: as PluginText, "=" as "_", and a quote
// doubled.
std::string PluginLabel(const std::string& text);

}  // namespace halvekmon
