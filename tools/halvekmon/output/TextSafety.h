// Texts that come from the hardware (names, models, identification strings)
// are shown only in a safe form: valid UTF-8 and no control characters, so
// that a part cannot break a document or send escape sequences to a terminal.
#pragma once

#include <string>

namespace halvekmon {

// Invalid UTF-8 becomes U+FFFD; control characters (C0 and C1) become "?".
std::string SafeText(const std::string& text);

}  // namespace halvekmon
