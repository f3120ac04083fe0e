// Standard output and error as the monitor writes them in every mode, the
// way the tools its users run behave:
// - a reader that goes away (`halvekmon --watch 5 | head`) ends the monitor
//   quietly, as a closed pipe ends other programs of the system;
// - any other failed write to standard output is said on standard error and
//   ends the monitor with exit status 3;
// - without a UTF-8 locale every byte written is ASCII.
#pragma once

#include <string>

namespace halvekmon {

// Puts std::cout and std::cerr on the monitor's own stream buffers. Called
// once, first thing in main.
void UseMonitorStreams();

// "°" for the table's "°C", or nothing where only ASCII may be written.
const char* DegreeSign();
// "→" between the old and the new value, or "->".
const char* Arrow();

// The text as the locale allows it: unchanged under UTF-8; otherwise JSON
// keeps every character as a \u escape, and other text gets "?" for each
// character beyond ASCII.
std::string ForTheLocale(const std::string& text, bool json);

// "?" for every character (and every invalid byte) beyond ASCII.
std::string AsciiText(const std::string& text);
// Every character of JSON text beyond ASCII as a \u escape (an invalid byte
// as \ufffd); JSON has such characters only inside strings.
std::string AsciiJson(const std::string& text);

// Ends the monitor quietly, as a write would, when it has written to
// standard output and that pipe's reader has gone: for a --watch that waits
// for its next look.
void EndIfOutputReaderGone();

}  // namespace halvekmon
