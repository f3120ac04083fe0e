// Moving the last-write time of a file or folder, so that tests of code that
// compares folder times never depend on the clock's resolution.
#pragma once

#include <string>

namespace qxtest {

// Adds seconds (which may be negative) to the last-write time of a file or
// folder; throws std::runtime_error when the time cannot be changed.
void ShiftLastWriteTime(const std::string& path, int seconds);

// The last-write time of a file or folder, kept to be put back later (after
// a change in the folder that must stay unnoticed).
class tSavedWriteTime {
 public:
  explicit tSavedWriteTime(const std::string& path);
  void Restore() const;

 private:
  std::string path_;
  long long value_ = 0;
};

}  // namespace qxtest
