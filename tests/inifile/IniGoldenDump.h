// Golden dumps of the INI parser: every lookup a text allows, written down
// once and replayed against the parser ever after, so that a rewrite of the
// parser can be shown to give exactly the results it gave before.
//
// A dump file holds entries, one per text:
//
//   @ <name>
//   T <the text, escaped>                    a stored text, or
//   G <length> <FNV-1a hash of the text>     a text of the seeded generator
//   i <parse result>                         names compared in any case
//   <lookup lines>
//   s <parse result>                         names compared byte for byte
//   <lookup lines>
//
// Every lookup line is tab-separated:
//
//   section  key  find  value  i32  u32  variant
//
// for a pair of names taken from the text (LookupPairs) whose lookups find
// anything: find is FindIniKey's result; value is GetIniValue's result
// followed by '"' and the escaped text, or by '#' and the length and hash of
// a long text; i32 and u32 are the number readers' results followed by
// '=' and the number they stored. variant is what the same pair gives with
// the names in swapped letter case and between blanks: '=' the same results,
// '-' nothing found, else those four results. A pair that finds nothing in either form has no
// line. Escaping keeps printable ASCII but the backslash, and writes \\, \t,
// \r, \n and \xHH for the other bytes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pxidrivertools/inifile/IniParser.h"

namespace qxtest {

std::string Escaped(const std::string& bytes);
// The bytes of an escaped text; false when it is not one.
bool Unescaped(const std::string& text, std::string* bytes);

uint64_t Fnv1a(const std::string& bytes);

using tNamePair = std::pair<std::string, std::string>;

// The section and key names a text suggests, paired: each header's name and
// each key line's name (and its base before " Line"), trimmed, as a lookup
// would ask for them. A text with few names pairs every section with every
// key; a larger one pairs each key with the headers just before it.
std::vector<tNamePair> LookupPairs(const std::string& text);

// The lookup lines of a parsed parser for these pairs, as described above.
std::string LookupLines(nQXHALVEK100::nQxPxiDriverTools_1_0::tIniParser* parser,
                        const std::vector<tNamePair>& pairs);

// One mode's block of an entry ("i" or "s" line and its lookup lines) for a
// text parsed from memory.
std::string ModeBlock(const std::string& text, bool caseSensitive);

// One entry of a dump file, as read.
struct tGoldenEntry {
  std::string name;
  bool generated = false;
  std::string text;        // a stored text
  uint64_t length = 0;     // a generated one's
  uint64_t hash = 0;       // a generated one's
  std::string blocks[2];   // names in any case, then byte for byte
};

// The entries of a dump file; false (and what is wrong in *error) when the
// file cannot be read or is not a dump.
bool ReadGoldenFile(const std::string& path, std::vector<tGoldenEntry>* entries, std::string* error);

// An entry's lines: with its text stored, or the generated text's length and
// hash only.
std::string EntryLines(const std::string& name, const std::string& text, bool storeText);

// The generated texts' entry names carry their number.
std::string GeneratedName(uint64_t number);

}  // namespace qxtest
