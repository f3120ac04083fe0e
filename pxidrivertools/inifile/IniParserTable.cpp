#include "pxidrivertools/inifile/IniParserTable.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pxidrivertools/StringUtil.h"
#include "pxidrivertools/inifile/IniParserValues.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {

constexpr char kContinuationMarker[] = " Line";
constexpr size_t kMarkerLength = sizeof kContinuationMarker - 1;
constexpr uint32_t kEmptySlot = 0;
constexpr uint32_t kKeyRecord = 0x80000000u;
constexpr size_t kMostRecords = 0x7FFFFFF0u;  // a record's position + 1 must stay below kKeyRecord
constexpr size_t kFewestSlots = 16;

// Without case sensitivity, leading blanks of both names are skipped, letters
// compare in upper case and trailing blanks on either side are ignored: the
// names are equal when, trimmed, they differ at most in the case of ASCII
// letters. With it, byte for byte.
bool SameName(const char* a, const char* b, uint32_t caseSensitive) {
  if (caseSensitive != 0) return std::strcmp(a, b) == 0;
  while (IsIniBlank(*a)) ++a;
  while (IsIniBlank(*b)) ++b;
  while (*a != '\0' && *b != '\0' && ToUpperAscii(*a) == ToUpperAscii(*b)) ++a, ++b;
  while (IsIniBlank(*a)) ++a;
  while (IsIniBlank(*b)) ++b;
  return *a == '\0' && *b == '\0';
}

// The times-33 hash of the name's bytes; without case sensitivity each
// byte has bit 5 cleared first, which makes every ASCII letter upper case
// (it pairs a few other bytes too, which costs no more than a rare needless
// comparison). Names that SameName finds equal hash alike when the blanks
// around them are left out first, as a name cut from the text has none.
uint32_t NameHash(const char* name, size_t length, uint32_t caseSensitive) {
  const unsigned fold = caseSensitive != 0 ? 0xFFu : 0xDFu;
  uint32_t hash = static_cast<uint32_t>(length);
  for (size_t i = 0; i < length; ++i) hash = hash * 33 + (static_cast<unsigned char>(name[i]) & fold);
  return hash;
}

// The hash of a name a caller asks for, which may have blanks around it.
uint32_t LookupHash(const char* name, uint32_t caseSensitive) {
  size_t length = std::strlen(name);
  if (caseSensitive == 0) {
    while (length > 0 && IsIniBlank(*name)) ++name, --length;
    while (length > 0 && IsIniBlank(name[length - 1])) --length;
  }
  return NameHash(name, length, caseSensitive);
}

// Where a record is filed: its name's hash mixed with its owner (0 for a
// section, the section's position + 1 for a key), so that keys of the same
// name in different sections spread over the index.
uint32_t SlotHash(uint32_t nameHash, uint32_t owner) {
  uint32_t hash = nameHash ^ (owner * 0x9E3779B1u);
  hash ^= hash >> 16;
  hash *= 0x85EBCA6Bu;
  hash ^= hash >> 13;
  hash *= 0xC2B2AE35u;
  return hash ^ (hash >> 16);
}

bool IsRecordOf(const tIniParser& parser, uint32_t record, uint32_t owner, const char* name) {
  if ((record & kKeyRecord) != 0) {
    const tIniKey& key = parser.keys[(record & ~kKeyRecord) - 1];
    return key.section + 1 == owner && SameName(key.name, name, parser.caseSensitive);
  }
  return owner == 0 && SameName(parser.sections[record - 1].name, name, parser.caseSensitive);
}

// The slot that holds the record of this owner and name, or else the empty
// slot where it would go. The index is never full.
inline size_t FindSlot(const tIniParser& parser, uint32_t hash, uint32_t owner, const char* name) {
  const size_t mask = parser.slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const tIndexSlot& slot = parser.slots[i];
    if (slot.record == kEmptySlot || (slot.hash == hash && IsRecordOf(parser, slot.record, owner, name))) return i;
  }
}

void PlaceSlot(std::vector<tIndexSlot>& slots, const tIndexSlot& slot) {
  const size_t mask = slots.size() - 1;
  size_t i = slot.hash & mask;
  while (slots[i].record != kEmptySlot) i = (i + 1) & mask;
  slots[i] = slot;
}

// Makes room for one more record: the index stays at most half full, so
// that probes stay short and always end at an empty slot.
void MakeRoomForOne(tIniParser& parser) {
  if ((parser.slotsUsed + 1) * 2 <= parser.slots.size()) return;
  std::vector<tIndexSlot> grown(std::max(parser.slots.size() * 2, kFewestSlots), tIndexSlot{0, kEmptySlot});
  for (const tIndexSlot& slot : parser.slots) {
    if (slot.record != kEmptySlot) PlaceSlot(grown, slot);
  }
  parser.slots.swap(grown);
}

void CheckRoomForRecord(size_t count) {
  if (count >= kMostRecords) throw std::bad_alloc();
}

// Takes the record in slot gap out of the index. A record further along the
// same run of taken slots moves up into the gap when its probe starts at or
// before the gap, so that every probe still reaches what it looks for, with
// no marker left for the removed record.
void RemoveSlot(std::vector<tIndexSlot>& slots, size_t gap) {
  const size_t mask = slots.size() - 1;
  for (size_t i = (gap + 1) & mask; slots[i].record != kEmptySlot; i = (i + 1) & mask) {
    const size_t home = slots[i].hash & mask;
    if (((i - home) & mask) >= ((i - gap) & mask)) {
      slots[gap] = slots[i];
      gap = i;
    }
  }
  slots[gap] = tIndexSlot{0, kEmptySlot};
}

uint32_t KeyRecord(uint32_t position) { return kKeyRecord | (position + 1); }

// Takes a key out of the index.
void RemoveKeyFromIndex(tIniParser& parser, uint32_t position) {
  const tIniKey& key = parser.keys[position];
  const size_t mask = parser.slots.size() - 1;
  const uint32_t hash = SlotHash(LookupHash(key.name, parser.caseSensitive), key.section + 1);
  for (size_t i = hash & mask; parser.slots[i].record != kEmptySlot; i = (i + 1) & mask) {
    if (parser.slots[i].record == KeyRecord(position)) {
      RemoveSlot(parser.slots, i);
      --parser.slotsUsed;
      return;
    }
  }
}

// Files a joined key under its new name. Where its section has a key of
// that name already, the one first in the section's order stays found: keys
// of a section lie in the key array in that order. Needs no room: the run's
// keys have just left the index.
void FileJoinedKey(tIniParser& parser, uint32_t position) {
  const tIniKey& key = parser.keys[position];
  const uint32_t hash = SlotHash(LookupHash(key.name, parser.caseSensitive), key.section + 1);
  tIndexSlot& slot = parser.slots[FindSlot(parser, hash, key.section + 1, key.name)];
  if (slot.record == kEmptySlot) {
    slot = tIndexSlot{hash, KeyRecord(position)};
    ++parser.slotsUsed;
  } else if ((slot.record & ~kKeyRecord) - 1 > position) {
    slot.record = KeyRecord(position);
  }
}

// The n of a name "<base> Line<n>": after the first " Line" in the name one
// or more decimal digits and nothing else, a number that fits a signed
// 32-bit integer. -1 for any other name.
int32_t LineNumberOf(const char* name, size_t length) {
  if (length == 0 || name[length - 1] < '0' || name[length - 1] > '9') return -1;  // most names
  const char* marker = std::strstr(name, kContinuationMarker);
  if (marker == nullptr || marker[kMarkerLength] == '\0') return -1;
  int64_t number = 0;
  for (const char* p = marker + kMarkerLength; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
    number = number * 10 + (*p - '0');
    if (number > 2147483647) return -1;
  }
  return static_cast<int32_t>(number);
}

bool ContinuesRun(const tIniKey& key) { return key.lineNumber >= 0 && key.lineNumber != 1; }

// The key after the run that starts at the key first (numbered 1) and goes
// on over the keys right after it that are numbered other than 1, or
// kNoRecord; *bytes: the length of the run's values joined.
uint32_t RunEnd(const tIniParser& parser, uint32_t first, size_t* bytes) {
  *bytes = std::strlen(parser.keys[first].value);
  uint32_t after = parser.keys[first].next;
  for (; after != kNoRecord && ContinuesRun(parser.keys[after]); after = parser.keys[after].next) {
    *bytes += std::strlen(parser.keys[after].value);
  }
  return after;
}

// Makes the run that starts at the key first one key at the first's place,
// named without its " Line1", holding the run's values joined in order (in
// parser.joinedText, which has the room).
void JoinRun(tIniParser& parser, uint32_t first) {
  std::vector<tIniKey>& keys = parser.keys;
  size_t bytes = 0;
  const uint32_t after = RunEnd(parser, first, &bytes);
  if (keys[first].next != after) {
    char* const joined = parser.joinedText.data() + parser.joinedText.size();
    for (uint32_t k = first; k != after; k = keys[k].next) {
      parser.joinedText.insert(parser.joinedText.end(), keys[k].value, keys[k].value + std::strlen(keys[k].value));
      keys[first].hasBackslash = keys[first].hasBackslash || keys[k].hasBackslash;
    }
    parser.joinedText.push_back('\0');
    keys[first].value = joined;
  }
  for (uint32_t k = first; k != after; k = keys[k].next) RemoveKeyFromIndex(parser, k);
  tIniKey& key = keys[first];
  key.next = after;
  const size_t baseLength = static_cast<size_t>(std::strstr(key.name, kContinuationMarker) - key.name);
  key.name[baseLength] = '\0';  // the base may end in blanks: "Desc  Line1"
  key.lineNumber = -1;           // the base has no " Line"
  FileJoinedKey(parser, first);
}

}  // namespace

void ClearTable(tIniParser& parser) {
  parser.text.clear();
  parser.sections.clear();
  parser.keys.clear();
  parser.slots.clear();
  parser.slotsUsed = 0;
  parser.joinedText.clear();
  parser.holdsContinuedKeys = false;
}

void ReserveTable(tIniParser& parser, size_t textLength) {
  const size_t sections = textLength / 96 + 4;
  const size_t keys = textLength / 16 + 8;
  parser.sections.reserve(sections);
  parser.keys.reserve(keys);
  size_t slots = kFewestSlots;
  while (slots < 2 * (sections + keys)) slots *= 2;
  parser.slots.assign(slots, tIndexSlot{0, kEmptySlot});
  parser.slotsUsed = 0;
}

uint32_t OpenSection(tIniParser& parser, char* name, size_t length) {
  const uint32_t hash = SlotHash(NameHash(name, length, parser.caseSensitive), 0);
  MakeRoomForOne(parser);
  tIndexSlot& slot = parser.slots[FindSlot(parser, hash, 0, name)];
  if (slot.record != kEmptySlot) return slot.record - 1;
  CheckRoomForRecord(parser.sections.size());
  parser.sections.push_back(tIniSection{name, kNoRecord, kNoRecord});
  slot = tIndexSlot{hash, static_cast<uint32_t>(parser.sections.size())};
  ++parser.slotsUsed;
  return static_cast<uint32_t>(parser.sections.size() - 1);
}

void AddKey(tIniParser& parser, uint32_t section, char* name, size_t nameLength, char* value, bool hasBackslash) {
  const uint32_t hash = SlotHash(NameHash(name, nameLength, parser.caseSensitive), section + 1);
  MakeRoomForOne(parser);
  tIndexSlot& slot = parser.slots[FindSlot(parser, hash, section + 1, name)];
  if (slot.record != kEmptySlot) {
    tIniKey& earlier = parser.keys[(slot.record & ~kKeyRecord) - 1];
    earlier.value = value;
    earlier.hasBackslash = hasBackslash;
    return;
  }
  CheckRoomForRecord(parser.keys.size());
  const auto position = static_cast<uint32_t>(parser.keys.size());
  const int32_t lineNumber = LineNumberOf(name, nameLength);
  parser.keys.push_back(tIniKey{name, value, section, kNoRecord, lineNumber, hasBackslash});
  tIniSection& owner = parser.sections[section];
  if (owner.lastKey == kNoRecord) {
    owner.firstKey = position;
  } else {
    parser.keys[owner.lastKey].next = position;
  }
  owner.lastKey = position;
  slot = tIndexSlot{hash, KeyRecord(position)};
  ++parser.slotsUsed;
  parser.holdsContinuedKeys = parser.holdsContinuedKeys || lineNumber >= 0;
}

bool JoinContinuedValues(tIniParser& parser) {
  if (!parser.holdsContinuedKeys) return true;
  // A run starts at each key numbered 1, and no run holds another such key:
  // the runs are found in the key array, which holds every section's keys
  // in the section's order. The joined values' room is taken first, so that
  // the text they are written to never moves.
  size_t room = 0;
  for (size_t k = 0; k < parser.keys.size(); ++k) {
    if (parser.keys[k].lineNumber != 1) continue;
    size_t bytes = 0;
    RunEnd(parser, static_cast<uint32_t>(k), &bytes);
    room += bytes + 1;
  }
  try {
    parser.joinedText.reserve(room);
  } catch (const std::bad_alloc&) {
    return false;  // every run as it was read
  }
  for (size_t k = 0; k < parser.keys.size(); ++k) {
    if (parser.keys[k].lineNumber == 1) JoinRun(parser, static_cast<uint32_t>(k));
  }
  return true;
}

const tIniKey* FindKey(const tIniParser& parser, const char* sectionName, const char* keyName) {
  if (sectionName == nullptr || keyName == nullptr || parser.slots.empty()) return nullptr;
  const uint32_t sectionHash = SlotHash(LookupHash(sectionName, parser.caseSensitive), 0);
  const tIndexSlot& section = parser.slots[FindSlot(parser, sectionHash, 0, sectionName)];
  if (section.record == kEmptySlot) return nullptr;
  const uint32_t owner = section.record;  // the section's position + 1
  const uint32_t keyHash = SlotHash(LookupHash(keyName, parser.caseSensitive), owner);
  const tIndexSlot& key = parser.slots[FindSlot(parser, keyHash, owner, keyName)];
  return key.record == kEmptySlot ? nullptr : &parser.keys[(key.record & ~kKeyRecord) - 1];
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
