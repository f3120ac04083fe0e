// The table that an INI parse builds, inside the parser (IniParser*.cpp):
// sections and keys in their order of first appearance, found by name through
// one hash index. Callers use IniParser.h.
//
// The parser keeps the text it parsed and cuts the names and values out of
// it in place, by writing a terminator after each; a record points into the
// text. A value made by joining continued keys lives in a text of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pxidrivertools/inifile/IniParser.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

constexpr uint32_t kNoRecord = 0xFFFFFFFFu;

struct tIniKey {
  char* name;         // trimmed and terminated
  char* value;        // trimmed, unquoted and terminated; once parsed, with its escapes resolved
  uint32_t section;   // the position of the key's section
  uint32_t next;      // the position of the section's next key, kNoRecord after its last
  int32_t lineNumber; // the n of a name "<base> Line<n>" that may continue a value, else -1
  bool hasBackslash;  // the value as read holds one: its escapes need resolving, and it is never a number
};

struct tIniSection {
  char* name;
  uint32_t firstKey;  // kNoRecord while the section has no key
  uint32_t lastKey;   // the key that a new key of the section follows; joining runs later leaves it behind
};

// One entry of the index: the hash it was filed under, and the record, as
// its position + 1 (0 is an empty slot), with kKeyRecord set for a key.
struct tIndexSlot {
  uint32_t hash;
  uint32_t record;
};

// The parser object of IniParser.h. Every array grows through the standard
// library; running out of memory during a parse throws std::bad_alloc, which
// the parse turns into kIniErrorOutOfMemory, and the records already made
// stay consistent and readable.
struct tIniParser {
  uint32_t caseSensitive = 0;
  std::vector<char> text;  // the bytes parsed and one terminator
  std::vector<tIniSection> sections;
  std::vector<tIniKey> keys;
  // Open addressing with linear probing, at most half full; its size is a
  // power of two, or 0 before the first parse.
  std::vector<tIndexSlot> slots;
  size_t slotsUsed = 0;
  std::vector<char> joinedText;  // the values joined from continued keys, each terminated
  bool holdsContinuedKeys = false;  // some key's lineNumber is not -1
};

// Forgets the last parse, keeping the name mode and the arrays' room for
// the next one.
void ClearTable(tIniParser& parser);

// Room for the records a description of this length holds (a section for
// about every 96 bytes, a key for every 16), so that the arrays seldom grow
// while it is read.
void ReserveTable(tIniParser& parser, size_t textLength);

// The section of a header's name (cut from the text: terminated, no blanks
// around it): the one of that name read before, or else a new one. Its
// position.
uint32_t OpenSection(tIniParser& parser, char* name, size_t length);

// Adds a key line's key to a section (name and value cut from the text). A
// later key of a name the section holds gives that key its value, and the
// key keeps its place.
void AddKey(tIniParser& parser, uint32_t section, char* name, size_t nameLength, char* value, bool hasBackslash);

// Joins each run of continued keys into one key; false when out of memory,
// which leaves every run as it was read.
bool JoinContinuedValues(tIniParser& parser);

// The key of that section and name (names compared by the parser's mode), or
// null. Writes nothing, so any number of threads may look up at once.
const tIniKey* FindKey(const tIniParser& parser, const char* section, const char* key);

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
