// Runs the monitor as its users do: as a process of its own, with the test's
// environment, collecting what it writes and its exit status.
#pragma once

#include <string>
#include <vector>

namespace qxtest {

struct tToolRun {
  int exitStatus = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs halvekmon from the build's program folder with these arguments.
tToolRun RunHalvekmon(const std::vector<std::string>& arguments);

}  // namespace qxtest
