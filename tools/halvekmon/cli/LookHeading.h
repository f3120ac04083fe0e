// What --watch writes before each look when its output goes to a file or a
// pipe (a log, `| tee`, a journal): the time the look was taken, so that a
// reader of the log can tell when each one was.
#pragma once

#include <chrono>
#include <string>

#include "tools/halvekmon/cli/Options.h"

namespace halvekmon {

// "2026-03-01T12:00:05+01:00": the local time with its offset from UTC, to
// the second, as RFC 3339 writes it.
std::string Rfc3339LocalTime(std::chrono::system_clock::time_point at);

// The line that starts a look: the time alone on its line for the table
// (after a blank line that keeps it apart from the look before), the time as
// a comment for the exposition format, and nothing for JSON Lines, whose
// documents carry their time.
std::string LookHeading(eFormat format, std::chrono::system_clock::time_point takenAt, bool first);

}  // namespace halvekmon
