// The INI parser's rules for single bytes and values (IniParser*.cpp): what
// a blank is, how escapes resolve, what a decimal number looks like.
#pragma once

#include <cstdint>

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

// Space, tab, vertical tab and form feed; bytes above 127 are never blanks.
inline bool IsIniBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Resolves the escapes of a terminated value where it lies (the result is
// never longer), left to right: \n, \t, \\ and \xHH (each H a hex digit, or
// -1 for any other byte; the byte is 16 * H1 + H2 modulo 256); a backslash
// before any other byte is dropped and the byte kept. A \x with fewer than
// two bytes after it, and a backslash at the very end, produce nothing.
void ResolveEscapesInPlace(char* value);

enum class tNumberForm { kBlank, kValid, kInvalid };

// A decimal number: blanks around it, at most one sign directly before the
// digits, at least one digit, nothing else, and a magnitude of at most
// 4294967295. *negative and *magnitude are set for a valid one.
tNumberForm ReadDecimal(const char* text, bool* negative, uint64_t* magnitude);

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
