// Seeded INI texts that reach the grammar's corners: headers whole, broken
// and empty; keys with blanks, quotes, escapes, later "=" signs and numbers
// of every form; continued keys with good and bad line numbers; comments and
// blank lines; names repeated in other letter cases; every kind of line end,
// NUL bytes, long lines, byte-order marks and bytes above 127. The same
// number always gives the same text, on every system, so the texts need not
// be stored.
#pragma once

#include <cstdint>
#include <string>

namespace qxtest {

std::string GeneratedIniText(uint64_t number);

}  // namespace qxtest
