// Moving the last-write time of a file or folder, so that tests of code that
// compares folder times never depend on the clock's resolution.
#pragma once

#include <string>

namespace qxtest {

// Adds seconds (which may be negative) to the last-write time of a file or
// folder; throws std::runtime_error when the time cannot be changed.
void ShiftLastWriteTime(const std::string& path, int seconds);

}  // namespace qxtest
