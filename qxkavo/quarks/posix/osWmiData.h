// Platform layer, Linux: the provider of the controller's operating-system
// data reads /proc/stat, /proc/cpuinfo, /proc/meminfo and /etc/os-release.
#pragma once

#include <string>

#include "qxkavo/quarks/osWmiData.h"

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

// The provider with the four files looked up under root ("" for the system's
// own files, a folder for a copy of them); null when it cannot be allocated.
// Host name, uname and CLOCK_BOOTTIME always come from the running system.
// Each of /proc/stat, /proc/cpuinfo and /proc/meminfo is read once per pass
// of questions, not once per question.
iWmiDataProvider* OsNewProcWmiDataProvider(const std::string& root);

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
