// The little the model reader needs from the operating system.
#pragma once

#include <filesystem>
#include <string>

namespace qxsim {

// The file named by QXSIM_SYSTEM; false when the variable is unset or empty.
// On Windows the variable is read from the process environment and from the
// C runtime's copy (which _putenv_s changes), and a Unix path that does not
// exist as written is tried on Wine's drive Z:, which maps the Unix root.
bool ModelPathFromEnvironment(std::filesystem::path& path);

// True the first time this process asks with this key, false after. It
// holds across a stand-in that is unloaded and loaded again, as Windows does
// when the library releases its last session (Linux keeps stand-ins loaded).
bool FirstTimeInProcess(const std::string& key);

}  // namespace qxsim
