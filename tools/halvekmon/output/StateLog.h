// What the long-running modes (--watch, --listen) say on standard error: one
// line at each change of a part's state and when the configured parts can no
// longer, or again, be listed; nothing while a state holds, so a part that
// stays down is said once. Under a service manager this is the journal, so
// each line starts with what it is about (the resource name), not a time.
#pragma once

#include <map>
#include <string>

#include "tools/halvekmon/reading/PartHealth.h"
#include "tools/halvekmon/reading/Snapshot.h"

namespace halvekmon {

class tStateLog {
 public:
  // The lines (each ending in "\n") for what changed since the last look;
  // a part first seen up is not said.
  std::string Changes(const tSnapshot& snapshot);

 private:
  std::map<std::string, ePartState> states_;  // by resource and open options
  bool listed_ = true;
};

}  // namespace halvekmon
