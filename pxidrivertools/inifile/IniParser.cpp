#include "pxidrivertools/inifile/IniParser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qxkavo/quarks/osFileOpen.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {

constexpr size_t kReadBlockSize = 2084;
constexpr size_t kFirstLineBufferSize = 256;  // 255 characters and the terminator
constexpr size_t kMinimumValueBufferSize = 256;
constexpr size_t kValueBufferSlack = 1024;
constexpr char kContinuationMarker[] = " Line";

struct tIniKey {
  char* name;
  char* value;
};

struct tIniSection {
  char* name;
  tIniKey** keys;
  size_t keyCount;
  size_t keyCapacity;
};

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

unsigned char UpperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

char* CopyText(const char* text, size_t length) {
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// Appends to a growable array of pointers; the capacity doubles so that many
// sections or keys do not cost a copy of the whole array per append.
template <typename tItem>
bool AppendPointer(tItem**& items, size_t& count, size_t& capacity, tItem* item) {
  if (count == capacity) {
    const size_t grown = capacity == 0 ? 4 : capacity * 2;
    void* moved = std::realloc(items, grown * sizeof(tItem*));
    if (moved == nullptr) return false;
    items = static_cast<tItem**>(moved);
    capacity = grown;
  }
  items[count++] = item;
  return true;
}

void FreeKey(tIniKey* key) {
  if (key == nullptr) return;
  std::free(key->name);
  std::free(key->value);
  std::free(key);
}

void FreeSection(tIniSection* section) {
  if (section == nullptr) return;
  for (size_t i = 0; i < section->keyCount; ++i) FreeKey(section->keys[i]);
  std::free(section->keys);
  std::free(section->name);
  std::free(section);
}

// Without case sensitivity, leading blanks of both names are skipped, letters
// compare in upper case and trailing blanks on either side are ignored.
bool NamesEqual(const char* a, const char* b, uint32_t caseSensitive) {
  if (caseSensitive != 0) return std::strcmp(a, b) == 0;
  auto pa = reinterpret_cast<const unsigned char*>(a);
  auto pb = reinterpret_cast<const unsigned char*>(b);
  while (IsBlank(*pa)) ++pa;
  while (IsBlank(*pb)) ++pb;
  while (*pa != 0 && *pb != 0 && UpperAscii(*pa) == UpperAscii(*pb)) ++pa, ++pb;
  while (IsBlank(*pa)) ++pa;
  while (IsBlank(*pb)) ++pb;
  return *pa == 0 && *pb == 0;
}

// Hash of a name that agrees with NamesEqual: names that compare equal hash
// alike (blanks around the name are left out, letters folded to upper case).
uint64_t HashName(const char* name, uint32_t caseSensitive) {
  auto begin = reinterpret_cast<const unsigned char*>(name);
  const unsigned char* end = begin + std::strlen(name);
  if (caseSensitive == 0) {
    while (begin < end && IsBlank(*begin)) ++begin;
    while (end > begin && IsBlank(end[-1])) --end;
  }
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char* p = begin; p < end; ++p) {
    hash ^= caseSensitive != 0 ? *p : UpperAscii(*p);
    hash *= 1099511628211ull;
  }
  return hash;
}

// While a file is read, each header and key line asks whether its name was
// seen before. This open-addressing index answers that in constant time, so
// that a file with many sections or many keys is not read in quadratic time;
// lookups after the parse walk the arrays in order.
struct tNameIndexEntry {
  const void* owner;  // null for a section, the section for a key
  const char* name;
  void* record;
  uint64_t hash;
};

struct tNameIndex {
  tNameIndexEntry* slots = nullptr;
  size_t capacity = 0;
  size_t count = 0;
  uint32_t caseSensitive = 0;
};

uint64_t HashEntry(const void* owner, const char* name, uint32_t caseSensitive) {
  const auto ownerBits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(owner));
  uint64_t hash = HashName(name, caseSensitive) ^ (ownerBits * 0x9E3779B97F4A7C15ull);
  hash ^= hash >> 29;
  return hash;
}

void* FindInIndex(const tNameIndex& index, const void* owner, const char* name) {
  if (index.capacity == 0) return nullptr;
  const uint64_t hash = HashEntry(owner, name, index.caseSensitive);
  for (size_t slot = hash & (index.capacity - 1);; slot = (slot + 1) & (index.capacity - 1)) {
    const tNameIndexEntry& entry = index.slots[slot];
    if (entry.record == nullptr) return nullptr;
    if (entry.hash == hash && entry.owner == owner && NamesEqual(entry.name, name, index.caseSensitive)) {
      return entry.record;
    }
  }
}

void PlaceInIndex(tNameIndexEntry* slots, size_t capacity, const tNameIndexEntry& entry) {
  size_t slot = entry.hash & (capacity - 1);
  while (slots[slot].record != nullptr) slot = (slot + 1) & (capacity - 1);
  slots[slot] = entry;
}

bool AddToIndex(tNameIndex& index, const void* owner, const char* name, void* record) {
  if ((index.count + 1) * 2 > index.capacity) {
    const size_t grown = index.capacity == 0 ? 64 : index.capacity * 2;
    auto slots = static_cast<tNameIndexEntry*>(std::calloc(grown, sizeof(tNameIndexEntry)));
    if (slots == nullptr) return false;
    for (size_t i = 0; i < index.capacity; ++i) {
      if (index.slots[i].record != nullptr) PlaceInIndex(slots, grown, index.slots[i]);
    }
    std::free(index.slots);
    index.slots = slots;
    index.capacity = grown;
  }
  PlaceInIndex(index.slots, index.capacity, tNameIndexEntry{owner, name, record, HashEntry(owner, name, index.caseSensitive)});
  ++index.count;
  return true;
}

// Block reader over the open file, or over text in memory (file null).
struct tBlockReader {
  std::FILE* file;
  unsigned char block[kReadBlockSize];
  size_t position;
  size_t length;
  bool failed;
  const unsigned char* text;
  size_t textLength;
};

// The next byte, or -1 at the end of the data or after a read error.
int ReadByte(tBlockReader& reader) {
  if (reader.file == nullptr) return reader.position < reader.textLength ? reader.text[reader.position++] : -1;
  if (reader.position == reader.length) {
    if (reader.failed) return -1;
    reader.length = std::fread(reader.block, 1, kReadBlockSize, reader.file);
    reader.position = 0;
    if (reader.length == 0) {
      reader.failed = std::ferror(reader.file) != 0;
      return -1;
    }
  }
  return reader.block[reader.position++];
}

bool IsLineEnd(int c) { return c == '\r' || c == '\n' || c == '\0'; }

}  // namespace

struct tIniParser {
  tIniSection** sections;
  size_t sectionCount;
  size_t sectionCapacity;
  tIniSection* currentSection;
  uint32_t caseSensitive;
  char* valueBuffer;
  size_t valueBufferSize;
};

namespace {

void FreeSections(tIniParser* parser) {
  for (size_t i = 0; i < parser->sectionCount; ++i) FreeSection(parser->sections[i]);
  std::free(parser->sections);
  parser->sections = nullptr;
  parser->sectionCount = 0;
  parser->sectionCapacity = 0;
  parser->currentSection = nullptr;
}

// State of one parse: the parser, the section that receives key lines and the
// index of the names seen so far.
struct tParseState {
  tIniParser* parser;
  tIniSection* receiving;
  tNameIndex index;
};

int32_t AddSection(tParseState& state, const char* name, size_t length) {
  char* copy = CopyText(name, length);
  if (copy == nullptr) return kIniErrorOutOfMemory;
  if (auto existing = static_cast<tIniSection*>(FindInIndex(state.index, nullptr, copy))) {
    std::free(copy);
    state.receiving = existing;
    state.parser->currentSection = existing;
    return 0;
  }
  auto section = static_cast<tIniSection*>(std::calloc(1, sizeof(tIniSection)));
  if (section == nullptr) {
    std::free(copy);
    return kIniErrorOutOfMemory;
  }
  section->name = copy;
  tIniParser* parser = state.parser;
  if (!AppendPointer(parser->sections, parser->sectionCount, parser->sectionCapacity, section)) {
    FreeSection(section);
    return kIniErrorOutOfMemory;
  }
  state.receiving = section;
  parser->currentSection = section;
  return AddToIndex(state.index, nullptr, section->name, section) ? 0 : kIniErrorOutOfMemory;
}

// A later duplicate key replaces the value and keeps the first key's place.
int32_t AddKey(tParseState& state, const char* name, size_t nameLength, const char* value, size_t valueLength) {
  tIniSection* section = state.receiving;
  char* valueCopy = CopyText(value, valueLength);
  char* nameCopy = CopyText(name, nameLength);
  if (valueCopy == nullptr || nameCopy == nullptr) {
    std::free(valueCopy);
    std::free(nameCopy);
    return kIniErrorOutOfMemory;
  }
  if (auto existing = static_cast<tIniKey*>(FindInIndex(state.index, section, nameCopy))) {
    std::free(nameCopy);
    std::free(existing->value);
    existing->value = valueCopy;
    return 0;
  }
  auto key = static_cast<tIniKey*>(std::malloc(sizeof(tIniKey)));
  if (key == nullptr) {
    std::free(valueCopy);
    std::free(nameCopy);
    return kIniErrorOutOfMemory;
  }
  key->name = nameCopy;
  key->value = valueCopy;
  if (!AppendPointer(section->keys, section->keyCount, section->keyCapacity, key)) {
    FreeKey(key);
    return kIniErrorOutOfMemory;
  }
  return AddToIndex(state.index, section, key->name, key) ? 0 : kIniErrorOutOfMemory;
}

void TrimBlanks(const char*& begin, const char*& end) {
  while (begin < end && IsBlank(static_cast<unsigned char>(*begin))) ++begin;
  while (end > begin && IsBlank(static_cast<unsigned char>(end[-1]))) --end;
}

// Classifies one line (NUL-terminated, without its terminator). Comments,
// blank and malformed lines are skipped without error.
int32_t ProcessLine(tParseState& state, const char* line, size_t length) {
  const char* begin = line;
  const char* end = line + length;
  TrimBlanks(begin, end);
  if (begin == end || *begin == ';') return 0;
  if (*begin == '[') {
    const char* nameBegin = begin + 1;
    const char* close = static_cast<const char*>(std::memchr(nameBegin, ']', static_cast<size_t>(end - nameBegin)));
    if (close == nullptr) return 0;
    const char* nameEnd = close;
    TrimBlanks(nameBegin, nameEnd);
    if (nameBegin == nameEnd) return 0;
    return AddSection(state, nameBegin, static_cast<size_t>(nameEnd - nameBegin));
  }
  const char* equals = static_cast<const char*>(std::memchr(begin, '=', static_cast<size_t>(end - begin)));
  if (equals == nullptr) return 0;
  const char* keyBegin = begin;
  const char* keyEnd = equals;
  const char* valueBegin = equals + 1;
  const char* valueEnd = end;
  TrimBlanks(keyBegin, keyEnd);
  TrimBlanks(valueBegin, valueEnd);
  if (keyBegin == keyEnd || valueBegin == valueEnd) return 0;
  if (state.receiving == nullptr) return 0;  // a key before any section header
  if (valueEnd - valueBegin >= 2 && *valueBegin == '"' && valueEnd[-1] == '"') ++valueBegin, --valueEnd;
  return AddKey(state, keyBegin, static_cast<size_t>(keyEnd - keyBegin), valueBegin,
                static_cast<size_t>(valueEnd - valueBegin));
}

// Reads the lines of the data. A line ends at CR, LF, NUL or the end of the
// data; a CR LF or LF CR pair ends one line only.
int32_t ReadLines(tParseState& state, tBlockReader& reader) {
  size_t capacity = kFirstLineBufferSize;
  char* line = static_cast<char*>(std::malloc(capacity));
  if (line == nullptr) return kIniErrorOutOfMemory;
  int32_t result = 0;
  int previousEnd = -1;
  for (;;) {
    size_t length = 0;
    bool skippedPairHalf = false;
    int lineEnd = -1;
    for (;;) {
      const int c = ReadByte(reader);
      if (c < 0) break;
      if (IsLineEnd(c)) {
        if (length == 0 && !skippedPairHalf && previousEnd >= 0 && c != previousEnd) {
          skippedPairHalf = true;
          continue;
        }
        lineEnd = c;
        break;
      }
      if (length + 1 == capacity) {
        char* grown = static_cast<char*>(std::realloc(line, capacity * 2));
        if (grown == nullptr) {
          std::free(line);
          return kIniErrorOutOfMemory;
        }
        line = grown;
        capacity *= 2;
      }
      line[length++] = static_cast<char>(c);
    }
    if (reader.failed) {
      result = kIniErrorRead;
      break;
    }
    line[length] = '\0';
    result = ProcessLine(state, line, length);
    if (result < 0 || lineEnd < 0) break;
    previousEnd = lineEnd;
  }
  std::free(line);
  return result;
}

// "Name Line<digits>" with a number that fits a signed 32-bit integer.
bool ContinuationNumber(const char* name, int32_t* number, size_t* baseLength) {
  const char* marker = std::strstr(name, kContinuationMarker);
  if (marker == nullptr) return false;
  const char* digits = marker + sizeof kContinuationMarker - 1;
  if (*digits == '\0') return false;
  int64_t value = 0;
  for (const char* p = digits; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    if (value > 2147483647) return false;
  }
  *number = static_cast<int32_t>(value);
  *baseLength = static_cast<size_t>(marker - name);
  return true;
}

bool StartsRun(const tIniKey* key, size_t* baseLength) {
  int32_t number = 0;
  return ContinuationNumber(key->name, &number, baseLength) && number == 1;
}

bool ContinuesRun(const tIniKey* key) {
  int32_t number = 0;
  size_t ignored = 0;
  return ContinuationNumber(key->name, &number, &ignored) && number != 1;
}

// Replaces keys[first, last) by one key named after the first without its
// " Line<n>" and holding the values joined in order.
int32_t JoinRun(tIniKey** keys, size_t first, size_t last, size_t baseLength) {
  size_t total = 0;
  for (size_t i = first; i < last; ++i) total += std::strlen(keys[i]->value);
  char* value = static_cast<char*>(std::malloc(total + 1));
  char* name = CopyText(keys[first]->name, baseLength);
  if (value == nullptr || name == nullptr) {
    std::free(value);
    std::free(name);
    return kIniErrorOutOfMemory;
  }
  size_t written = 0;
  for (size_t i = first; i < last; ++i) {
    const size_t length = std::strlen(keys[i]->value);
    std::memcpy(value + written, keys[i]->value, length);
    written += length;
  }
  value[written] = '\0';
  std::free(keys[first]->name);
  std::free(keys[first]->value);
  keys[first]->name = name;
  keys[first]->value = value;
  for (size_t i = first + 1; i < last; ++i) FreeKey(keys[i]);
  return 0;
}

// Joins the continued values of one section in one pass, moving the kept keys
// down over the freed ones.
int32_t JoinContinuations(tIniSection* section) {
  tIniKey** keys = section->keys;
  size_t kept = 0;
  size_t i = 0;
  int32_t result = 0;
  while (i < section->keyCount) {
    size_t baseLength = 0;
    if (result < 0 || !StartsRun(keys[i], &baseLength)) {
      keys[kept++] = keys[i++];
      continue;
    }
    size_t last = i + 1;
    while (last < section->keyCount && ContinuesRun(keys[last])) ++last;
    result = JoinRun(keys, i, last, baseLength);
    if (result < 0) continue;  // the run stays as it was read
    keys[kept++] = keys[i];
    i = last;
  }
  section->keyCount = kept;
  return result;
}

int32_t ParseData(tIniParser* parser, tBlockReader& reader) {
  const unsigned char* b = reader.file != nullptr ? reader.block : reader.text;
  const size_t head = reader.file != nullptr ? reader.length : (reader.textLength < 4 ? reader.textLength : 4);
  if (head == 4 && ((b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) ||
                             (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF))) {
    return kIniErrorUnsupportedEncoding;
  }
  if (head >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    reader.position = 3;
  } else if (head >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    return kIniErrorUnsupportedEncoding;
  }
  tParseState state{parser, nullptr, tNameIndex{}};
  state.index.caseSensitive = parser->caseSensitive;
  int32_t result = ReadLines(state, reader);
  std::free(state.index.slots);
  for (size_t i = 0; i < parser->sectionCount; ++i) {
    const int32_t joined = JoinContinuations(parser->sections[i]);
    if (joined < 0 && result >= 0) result = joined;
  }
  return result < 0 ? result : 0;
}

int32_t ParseOpenFile(tIniParser* parser, std::FILE* file) {
  tBlockReader reader{};
  reader.file = file;
  reader.length = std::fread(reader.block, 1, 4, file);
  if (reader.length < 4 && std::ferror(file) != 0) return kIniErrorRead;
  return ParseData(parser, reader);
}

tIniSection* FindSection(tIniParser* parser, const char* name) {
  if (parser == nullptr || name == nullptr) return nullptr;
  tIniSection* cached = parser->currentSection;
  if (cached != nullptr && NamesEqual(cached->name, name, parser->caseSensitive)) return cached;
  for (size_t i = 0; i < parser->sectionCount; ++i) {
    if (NamesEqual(parser->sections[i]->name, name, parser->caseSensitive)) {
      parser->currentSection = parser->sections[i];
      return parser->sections[i];
    }
  }
  return nullptr;
}

const char* FindRawValue(tIniParser* parser, const char* sectionName, const char* keyName) {
  tIniSection* section = FindSection(parser, sectionName);
  if (section == nullptr || keyName == nullptr) return nullptr;
  for (size_t i = 0; i < section->keyCount; ++i) {
    if (NamesEqual(section->keys[i]->name, keyName, parser->caseSensitive)) return section->keys[i]->value;
  }
  return nullptr;
}

int HexDigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Resolves the escapes of raw into out (room for strlen(raw) + 1 bytes; the
// result is never longer). A "\x" with fewer than two characters left, and a
// backslash at the very end, produce nothing: the conversion stops at the end
// of the value.
void ResolveEscapes(const char* raw, size_t length, char* out) {
  size_t written = 0;
  size_t i = 0;
  while (i < length) {
    const char c = raw[i++];
    if (c != '\\') {
      out[written++] = c;
      continue;
    }
    if (i == length) break;
    const char escaped = raw[i++];
    if (escaped == 'n') {
      out[written++] = '\n';
    } else if (escaped == 't') {
      out[written++] = '\t';
    } else if (escaped == 'x') {
      if (length - i < 2) break;
      const int high = HexDigitValue(static_cast<unsigned char>(raw[i]));
      const int low = HexDigitValue(static_cast<unsigned char>(raw[i + 1]));
      i += 2;
      out[written++] = static_cast<char>(static_cast<unsigned char>(16 * high + low));
    } else {
      out[written++] = escaped;  // also "\\" and "\""
    }
  }
  out[written] = '\0';
}

// Makes the value buffer hold at least needed bytes; it also shrinks when it
// is more than 1024 bytes larger than needed.
bool FitValueBuffer(tIniParser* parser, size_t needed) {
  const size_t wanted = needed > kMinimumValueBufferSize ? needed : kMinimumValueBufferSize;
  if (parser->valueBufferSize >= needed && parser->valueBufferSize - needed <= kValueBufferSlack) return true;
  char* resized = static_cast<char*>(std::realloc(parser->valueBuffer, wanted));
  if (resized == nullptr) return parser->valueBufferSize >= needed;  // a failed shrink is harmless
  parser->valueBuffer = resized;
  parser->valueBufferSize = wanted;
  return true;
}

enum class tNumberForm { kBlank, kValid, kInvalid };

// Blanks around the number, at most one sign directly before the digits, at
// least one digit, nothing else; the magnitude must not pass 4294967295.
tNumberForm ReadDecimal(const char* text, bool* negative, uint64_t* magnitude) {
  auto p = reinterpret_cast<const unsigned char*>(text);
  while (IsBlank(*p)) ++p;
  if (*p == '\0') return tNumberForm::kBlank;
  *negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (*p < '0' || *p > '9') return tNumberForm::kInvalid;
  uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 4294967295ull) return tNumberForm::kInvalid;
  }
  while (IsBlank(*p)) ++p;
  if (*p != '\0') return tNumberForm::kInvalid;
  *magnitude = value;
  return tNumberForm::kValid;
}

}  // namespace

tIniParser* CreateIniParser() {
  auto parser = static_cast<tIniParser*>(std::calloc(1, sizeof(tIniParser)));
  if (parser == nullptr) return nullptr;
  parser->valueBuffer = static_cast<char*>(std::calloc(kMinimumValueBufferSize, 1));
  if (parser->valueBuffer == nullptr) {
    std::free(parser);
    return nullptr;
  }
  parser->valueBufferSize = kMinimumValueBufferSize;
  return parser;
}

void FreeIniParser(tIniParser* parser) {
  if (parser == nullptr) return;
  FreeSections(parser);
  std::free(parser->valueBuffer);
  std::free(parser);
}

void SetIniCaseSensitive(tIniParser* parser, uint32_t caseSensitive) {
  if (parser != nullptr) parser->caseSensitive = caseSensitive != 0 ? 1 : 0;
}

int32_t ParseIniFile(tIniParser* parser, const wchar_t* path) {
  if (parser == nullptr) return kIniErrorOpen;
  FreeSections(parser);
  std::FILE* file = nQXKAVO000::OsOpenFileForReading(path);
  if (file == nullptr) return kIniErrorOpen;
  const int32_t result = ParseOpenFile(parser, file);
  std::fclose(file);
  return result;
}

int32_t ParseIniText(tIniParser* parser, const char* text, size_t length) {
  if (parser == nullptr || (text == nullptr && length != 0)) return kIniErrorOpen;
  FreeSections(parser);
  tBlockReader reader{};
  reader.text = reinterpret_cast<const unsigned char*>(text);
  reader.textLength = length;
  return ParseData(parser, reader);
}

int32_t FindIniKey(tIniParser* parser, const char* section, const char* key) {
  return FindRawValue(parser, section, key) != nullptr ? kIniFound : kIniNotFound;
}

int32_t GetIniValue(tIniParser* parser, const char* section, const char* key, const char** text) {
  if (text != nullptr) *text = nullptr;
  const char* raw = FindRawValue(parser, section, key);
  if (raw == nullptr) return kIniNotFound;
  const size_t length = std::strlen(raw);
  if (!FitValueBuffer(parser, length + 1)) return kIniErrorOutOfMemory;
  ResolveEscapes(raw, length, parser->valueBuffer);
  if (text != nullptr) *text = parser->valueBuffer;
  return kIniFound;
}

int32_t GetIniI32(tIniParser* parser, const char* section, const char* key, int32_t* out) {
  const char* raw = FindRawValue(parser, section, key);
  if (raw == nullptr) return kIniNotFound;
  bool negative = false;
  uint64_t magnitude = 0;
  const tNumberForm form = ReadDecimal(raw, &negative, &magnitude);
  if (form == tNumberForm::kBlank) return kIniNotFound;
  if (form == tNumberForm::kInvalid || magnitude > (negative ? 2147483648ull : 2147483647ull)) return kIniErrorNotI32;
  if (out != nullptr) {
    *out = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
  }
  return kIniFound;
}

int32_t GetIniU32(tIniParser* parser, const char* section, const char* key, uint32_t* out) {
  const char* raw = FindRawValue(parser, section, key);
  if (raw == nullptr) return kIniNotFound;
  bool negative = false;
  uint64_t magnitude = 0;
  const tNumberForm form = ReadDecimal(raw, &negative, &magnitude);
  if (form == tNumberForm::kBlank) return kIniNotFound;
  if (form == tNumberForm::kInvalid || negative) return kIniErrorNotU32;
  if (out != nullptr) *out = static_cast<uint32_t>(magnitude);
  return kIniFound;
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
