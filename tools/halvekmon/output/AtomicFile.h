// Writes a file so that no reader ever sees it half written: the text goes
// to a temporary file in the same folder, which then replaces the file in one
// step. A textfile collector that reads the folder at any moment gets either
// the last whole text or the new one. The file keeps its owner and mode (on
// Windows its attributes and security); a symbolic link stays, and the file
// it points to is replaced; a named pipe or a device is written into.
#pragma once

#include <string>

namespace halvekmon {

// Writes `text` to `path`; false with `reason` when it cannot, and then
// `path` is left as it was.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& reason);

}  // namespace halvekmon
