#include "pxidrivertools/inifile/IniParser.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qxkavo/quarks/osFileOpen.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {

// The whole text is read at once and parsed in place: names and values are
// cut out of it by writing terminators. Text the parse makes (joined and
// resolved values) goes into an arena of a few blocks. Sections and keys live
// in two arrays, each section's keys chained in order. A section is found
// through a hash index; a key of a small section by a walk over its few
// keys, a key of a large one through the index, so a lookup costs the same
// whatever the file's size, and the memory a parse touches stays close to the
// file's own size. Once a parse is done nothing in the parser is written
// again, so any number of threads may read one parser at the same time.

constexpr char kContinuationMarker[] = " Line";
constexpr size_t kFirstArenaBlock = 256;  // blocks double from here up to kLargestArenaBlock
constexpr size_t kLargestArenaBlock = 16384;
constexpr size_t kFirstRead = 4096;  // most descriptions fit in one read of this size
constexpr size_t kFirstIndexCapacity = 64;
constexpr uint32_t kLinearKeys = 16;  // a section with more keys files them in the index
constexpr uint32_t kNoKey = 0xFFFFFFFFu;
constexpr uint32_t kNoSection = 0xFFFFFFFFu;
constexpr size_t kMostRecords = 0x7FFFFFF0u;  // record numbers are 31 bits

// Key flags.
constexpr uint32_t kKeyJoined = 1;        // joined into the key before it: out of the section
constexpr uint32_t kKeyMayContinue = 2;   // the name holds " Line" and ends in a digit, as a continued one does
constexpr uint32_t kKeyHasBackslash = 4;  // the value as read holds a backslash

struct tIniKey {
  char* name;   // trimmed, terminated
  char* value;  // trimmed and unquoted; after the parse with escapes resolved (null: out of memory)
  uint32_t nameHash;
  uint32_t section;  // the owning section's position
  uint32_t next;     // the section's next key, in order of first appearance
  uint32_t flags;
};

struct tIniSection {
  char* name;
  uint32_t nameHash;
  uint32_t firstKey;
  uint32_t lastKey;
  uint32_t keyCount;  // above kLinearKeys the keys are in the index
  uint64_t keyHashBits;  // KeyHashBit of every key name filed in the section
  bool holdsContinuation;  // a key may continue (kKeyMayContinue): only such a section has values to join
};

// One of 64 bits for a key name's hash: a section whose bits lack it holds no
// key of that name, and a new key needs no walk to rule out a duplicate.
uint64_t KeyHashBit(uint32_t nameHash) { return uint64_t{1} << (nameHash & 63); }

// One slot of the index: the upper half of the slot hash (its low bits pick
// the slot, so the index grows without reading the records), and the record:
// 0 empty, kTombstone a removed entry, kSectionRecord | (section + 1) for a
// section, key + 1 for a key.
struct tIndexSlot {
  uint32_t tag;
  uint32_t record;
};
constexpr uint32_t kTombstone = 0xFFFFFFFFu;
constexpr uint32_t kSectionRecord = 0x80000000u;

struct tArenaBlock {
  tArenaBlock* next;
  size_t used;
  size_t size;
};

// The blanks: a table, one look for any byte.
struct tBlanks {
  bool of[256];
  constexpr tBlanks() : of() {
    of[static_cast<unsigned char>(' ')] = true;
    of[static_cast<unsigned char>('\t')] = true;
    of[static_cast<unsigned char>('\v')] = true;
    of[static_cast<unsigned char>('\f')] = true;
  }
};
constexpr tBlanks kBlanks;

bool IsBlank(unsigned char c) { return kBlanks.of[c]; }

unsigned char UpperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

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

// ASCII lower-case letters of a word made upper case, every byte at once.
uint64_t UpperAsciiWord(uint64_t word) {
  constexpr uint64_t kEvery = 0x0101010101010101ull;
  const uint64_t seven = word & (kEvery * 0x7F);
  const uint64_t fromA = seven + kEvery * (0x80 - 'a');      // high bit: at least 'a'
  const uint64_t pastZ = seven + kEvery * (0x80 - 'z' - 1);  // high bit: beyond 'z'
  const uint64_t lower = fromA & ~pastZ & ~word & (kEvery * 0x80);
  return word ^ (lower >> 2);  // 0x80 >> 2 is the case bit
}

uint64_t Load32(const char* bytes) {
  uint32_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

uint64_t LoadWord(const char* bytes) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The first count (1 to 8) bytes at bytes as the low bytes of a word, the
// others zero; never reads past them. Whole loads that may overlap, not a
// copy into a zeroed word, whose read back would stall on the partial stores.
uint64_t LoadPart(const char* bytes, size_t count) {
  if (count == 8) return LoadWord(bytes);
  if (count >= 4) return Load32(bytes) | Load32(bytes + count - 4) << (8 * (count - 4));
  const auto at = [bytes](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i); };
  return at(0) | at(count / 2) | at(count - 1);
}

// A name's hash: its length, then its bytes eight at a time as little-endian
// words (the last one zero-filled), letters folded to upper case unless
// names are byte-exact.
constexpr uint64_t kHashSeed = 0x9E3779B97F4A7C15ull;

inline __attribute__((always_inline)) uint64_t MixWord(uint64_t hash, uint64_t word, uint32_t caseSensitive) {
  if (caseSensitive == 0) word = UpperAsciiWord(word);
  hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
  return hash ^ (hash >> 32);
}

// The low half: each mix has folded the high half into it.
uint32_t FinishHash(uint64_t hash) { return static_cast<uint32_t>(hash); }

// The masks of a word's first 0 to 8 bytes.
struct tLowBytes {
  uint64_t of[9];
  constexpr tLowBytes() : of() {
    for (unsigned count = 1; count <= 8; ++count) of[count] = ~uint64_t{0} >> (64 - 8 * count);
  }
};
constexpr tLowBytes kLowBytes;

// The hash of a name the parse cut from its text, which agrees with
// NamesEqual as the name has no blanks around it. It is never empty, and its
// last word is read whole, beyond its end (the text's padding lies beyond the
// text's last byte), with the bytes after the name masked off. Most names
// take one or two words, which need no loop.
inline __attribute__((always_inline)) uint32_t HashCutName(const char* name, size_t length, uint32_t caseSensitive) {
  uint64_t hash = kHashSeed ^ length;
  if (length > 8) {
    hash = MixWord(hash, LoadWord(name), caseSensitive);
    name += 8;
    length -= 8;
    for (; length > 8; name += 8, length -= 8) hash = MixWord(hash, LoadWord(name), caseSensitive);
  }
  const uint64_t last = LoadWord(name) & kLowBytes.of[length];
  return FinishHash(MixWord(hash, last, caseSensitive));
}

// The same for any name, read without passing its end: names that compare
// equal hash alike, so blanks around a name are left out unless names are
// byte-exact.
uint32_t HashName(const char* name, size_t length, uint32_t caseSensitive) {
  if (caseSensitive == 0) {
    while (length > 0 && IsBlank(static_cast<unsigned char>(*name))) ++name, --length;
    while (length > 0 && IsBlank(static_cast<unsigned char>(name[length - 1]))) --length;
  }
  uint64_t hash = kHashSeed ^ length;
  while (length > 0) {
    const size_t part = length < 8 ? length : 8;
    hash = MixWord(hash, LoadPart(name, part), caseSensitive);
    name += part;
    length -= part;
  }
  return FinishHash(hash);
}

uint32_t HashName(const char* name, uint32_t caseSensitive) {
  return HashName(name, std::strlen(name), caseSensitive);
}

// A name's hash and its owner (0 for a section, section + 1 for a key)
// mixed into the 32 bits that pick the slot and tag it.
uint32_t SlotTag(uint32_t nameHash, uint32_t owner) {
  uint64_t hash = (static_cast<uint64_t>(owner) << 32 | nameHash) * 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>(hash >> 32);
}

#if defined(__SSE2__)
// Sixteen bytes at once with SSE2 (every x86-64 processor has it).
constexpr size_t kChunk = 16;
constexpr unsigned kBitsPerByte = 1;

uint64_t MaskOf(__m128i matches) { return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(matches))); }

uint64_t BytesEqualTo(__m128i bytes, char c) { return MaskOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))); }

__m128i LoadChunk(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

uint64_t ChunkMatches(const char* p, char c) { return BytesEqualTo(LoadChunk(p), c); }
#else
// Eight bytes at once in a word: the high bit of every byte that is zero, and
// of no other byte.
constexpr size_t kChunk = 8;
constexpr unsigned kBitsPerByte = 8;
constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kLowSevenBits = kEveryByte * 0x7F;

uint64_t ZeroBytes(uint64_t word) { return ~(((word & kLowSevenBits) + kLowSevenBits) | word | kLowSevenBits); }

uint64_t BytesEqualTo(uint64_t word, unsigned char c) { return ZeroBytes(word ^ (kEveryByte * c)); }

uint64_t ChunkMatches(const char* p, char c) { return BytesEqualTo(LoadWord(p), static_cast<unsigned char>(c)); }
#endif

// ---- Marks ------------------------------------------------------------------------

// The parse finds line ends and "=" signs from bit masks of the text, bit i
// for byte i, one table for each kind. A line's marks are read as one word
// from the table's byte that holds its first byte's bit, so that the line's
// end and its first "=" come from one look each. A short text's tables are
// made by the pass that counts it (MarkText), a longer one's a region at a
// time as the parse reaches it; a line longer than a word reaches is read on
// from the text itself. Backslashes, which few lines hold, are looked for
// only after the last one found.
constexpr size_t kBlock = 64;
constexpr size_t kTextPadding = kBlock;  // zero bytes after the text's terminator: a block read there stays in them

enum tMark : unsigned { kLineEnd, kEqualSign, kMarkKinds };

#if defined(__SSE2__)
__m128i LineEndBytes(__m128i bytes) {
  const __m128i zeros = _mm_cmpeq_epi8(bytes, _mm_setzero_si128());
  const __m128i crs = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'));
  const __m128i lfs = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
  return _mm_or_si128(_mm_or_si128(zeros, crs), lfs);
}

uint64_t ChunkLineEnds(const char* p) { return MaskOf(LineEndBytes(LoadChunk(p))); }

template <tMark kind>
__m128i MatchesOf(__m128i bytes) {
  if constexpr (kind == kLineEnd) {
    return LineEndBytes(bytes);
  } else {
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8('='));
  }
}

// Written out: a loop over the four chunks is not unrolled at -O2.
template <tMark kind>
uint64_t MarksOfBlock(const char* block) {
  const uint64_t first = MaskOf(MatchesOf<kind>(LoadChunk(block)));
  const uint64_t second = MaskOf(MatchesOf<kind>(LoadChunk(block + 16)));
  const uint64_t third = MaskOf(MatchesOf<kind>(LoadChunk(block + 32)));
  const uint64_t fourth = MaskOf(MatchesOf<kind>(LoadChunk(block + 48)));
  return first | second << 16 | third << 32 | fourth << 48;
}
#else
uint64_t ChunkLineEnds(const char* p) {
  const uint64_t word = LoadWord(p);
  return ZeroBytes(word) | BytesEqualTo(word, '\r') | BytesEqualTo(word, '\n');
}

// The high bits of a word's bytes moved to its low eight bits, byte i's to
// bit i: the multiplication's eight products land on distinct bits, so
// nothing carries.
uint64_t GatherHighBits(uint64_t highBits) { return ((highBits >> 7) * 0x0102040810204080ull) >> 56; }

template <tMark kind>
uint64_t MarksOfWord(uint64_t word) {
  if constexpr (kind == kLineEnd) {
    return ZeroBytes(word) | BytesEqualTo(word, '\r') | BytesEqualTo(word, '\n');
  } else {
    return BytesEqualTo(word, '=');
  }
}

template <tMark kind>
uint64_t MarksOfBlock(const char* block) {
  uint64_t marks = 0;
  for (unsigned i = 0; i < kBlock / kChunk; ++i) {
    marks |= GatherHighBits(MarksOfWord<kind>(LoadWord(block + kChunk * i))) << (kChunk * i);
  }
  return marks;
}
#endif
static_assert(kChunk <= kTextPadding, "a chunk read at the terminator stays in the padding");

// The tables hold their bits in little-endian order, byte j the bits of the
// text's bytes 8j to 8j + 7, so that a word read from any of their bytes is
// a mask of the text from there on.
uint64_t LoadLittleEndian(const unsigned char* bytes) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

void StoreLittleEndian(unsigned char* bytes, uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  std::memcpy(bytes, &word, sizeof word);
}

// The tables of a region of blocks of the text: a short text's whole, up to
// the block of its terminator, and one block more, which is empty (a word
// read at the terminator reaches into it).
constexpr size_t kRegionBlocks = kFirstRead / kBlock + 1;
constexpr size_t kTableBytes = (kRegionBlocks + 1) * kBlock / 8;
struct tMarkTables {
  unsigned char of[kMarkKinds][kTableBytes];
};

size_t FirstBit(uint64_t bits) { return static_cast<unsigned>(__builtin_ctzll(bits)); }

// The byte position of the lowest flagged byte of a chunk's mask.
size_t FirstFlagged(uint64_t mask) { return static_cast<size_t>(__builtin_ctzll(mask)) / kBitsPerByte; }
// The mask bits of a chunk's first count bytes (all of them from kChunk on).
uint64_t FirstBytes(size_t count) {
  if (count >= kChunk) return ~uint64_t{0};
  return (uint64_t{1} << (count * kBitsPerByte)) - 1;
}

// The first c in [begin, end) of the parser's text, or null: a chunk at a
// time, as the text's padding lies beyond its end.
inline __attribute__((always_inline)) char* FindInLine(char* begin, const char* end, char c) {
  for (char* at = begin; at < end; at += kChunk) {
    const uint64_t found = ChunkMatches(at, c) & FirstBytes(static_cast<size_t>(end - at));
    if (found != 0) return at + FirstFlagged(found);
  }
  return nullptr;
}

// Whether a name cut from the parser's text holds " Line". Its blanks are
// found a chunk at a time (the text's padding lies beyond its last byte), so
// that a name without one costs a single look.
bool HasContinuationMarker(const char* name, size_t length) {
  for (size_t at = 0; at + 5 <= length; at += kChunk) {
    uint64_t spaces = ChunkMatches(name + at, ' ') & FirstBytes(length - 4 - at);  // where the marker fits
    for (; spaces != 0; spaces &= spaces - 1) {
      if (std::memcmp(name + at + FirstFlagged(spaces), kContinuationMarker, 5) == 0) return true;
    }
  }
  return false;
}

// How many line ends, "=" and "[" a text holds.
struct tMarkCounts {
  size_t lineEnds;
  size_t equalSigns;
  size_t brackets;
};

#if defined(__SSE2__)
// Each byte lane counts its matches: a lane gains at most four a block.
constexpr size_t kBlocksPerSum = 63;

struct tLaneCounts {
  __m128i lineEnds;
  __m128i equalSigns;
  __m128i brackets;
};

size_t SumOfLanes(__m128i lanes) {
  const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
  return static_cast<size_t>(_mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}

// A chunk's mask goes straight into its two bytes of the table: every
// processor with SSE2 is little-endian.
void StoreChunkMask(unsigned char* table, size_t chunk, __m128i matches) {
  const auto mask = static_cast<uint16_t>(_mm_movemask_epi8(matches));
  std::memcpy(table + sizeof mask * chunk, &mask, sizeof mask);
}

inline __attribute__((always_inline)) void MarkChunk(const char* p, size_t chunk, tMarkTables& tables,
                                                     tLaneCounts& lanes) {
  const __m128i bytes = LoadChunk(p);
  const __m128i lineEnds = MatchesOf<kLineEnd>(bytes);
  const __m128i equalSigns = MatchesOf<kEqualSign>(bytes);
  StoreChunkMask(tables.of[kLineEnd], chunk, lineEnds);
  StoreChunkMask(tables.of[kEqualSign], chunk, equalSigns);
  lanes.lineEnds = _mm_sub_epi8(lanes.lineEnds, lineEnds);  // a match is -1
  lanes.equalSigns = _mm_sub_epi8(lanes.equalSigns, equalSigns);
  lanes.brackets = _mm_sub_epi8(lanes.brackets, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('[')));
}

// The blocks of text from block first on, count of them.
void MarkBlocks(const char* text, size_t first, size_t count, tMarkTables& tables, tMarkCounts& counts) {
  while (count > 0) {
    const size_t run = count < kBlocksPerSum ? count : kBlocksPerSum;
    tLaneCounts lanes{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    for (size_t chunk = first * 4; chunk < (first + run) * 4; chunk += 4, text += kBlock) {
      MarkChunk(text, chunk, tables, lanes);
      MarkChunk(text + 16, chunk + 1, tables, lanes);
      MarkChunk(text + 32, chunk + 2, tables, lanes);
      MarkChunk(text + 48, chunk + 3, tables, lanes);
    }
    counts.lineEnds += SumOfLanes(lanes.lineEnds);
    counts.equalSigns += SumOfLanes(lanes.equalSigns);
    counts.brackets += SumOfLanes(lanes.brackets);
    first += run;
    count -= run;
  }
}
#else
size_t CountOf(uint64_t bits) { return static_cast<size_t>(__builtin_popcountll(bits)); }

void MarkBlocks(const char* text, size_t first, size_t count, tMarkTables& tables, tMarkCounts& counts) {
  for (size_t block = first; block < first + count; ++block, text += kBlock) {
    const uint64_t lineEnds = MarksOfBlock<kLineEnd>(text);
    const uint64_t equalSigns = MarksOfBlock<kEqualSign>(text);
    StoreLittleEndian(tables.of[kLineEnd] + 8 * block, lineEnds);
    StoreLittleEndian(tables.of[kEqualSign] + 8 * block, equalSigns);
    counts.lineEnds += CountOf(lineEnds);
    counts.equalSigns += CountOf(equalSigns);
    for (size_t at = 0; at < kBlock; at += kChunk) counts.brackets += CountOf(BytesEqualTo(LoadWord(text + at), '['));
  }
}
#endif

// Counts text[0, length), a short text (at most kFirstRead bytes), and
// makes its tables as the parser's copy of it will be: the last block is
// read from a copy of its part of the text followed by zero bytes, like the
// copy's terminator and padding, which count as no line ends.
tMarkCounts MarkText(const char* text, size_t length, tMarkTables& tables) {
  tMarkCounts counts{0, 0, 0};
  const size_t blocks = length / kBlock;
  MarkBlocks(text, 0, blocks, tables, counts);
  char last[kBlock] = {};
  const size_t rest = length - blocks * kBlock;
  if (rest != 0) std::memcpy(last, text + blocks * kBlock, rest);
  MarkBlocks(last, blocks, 1, tables, counts);
  counts.lineEnds -= kBlock - rest;
  for (unsigned kind = 0; kind < kMarkKinds; ++kind) std::memset(tables.of[kind] + (blocks + 1) * 8, 0, 8);
  return counts;
}

}  // namespace

struct tIniParser {
  uint32_t caseSensitive;
  char* text;  // the file's bytes and one terminator, cut up in place
  tIniSection* sections;
  size_t sectionCount;
  size_t sectionCapacity;
  tIniKey* keys;
  size_t keyCount;
  size_t keyCapacity;
  tIndexSlot* slots;
  size_t slotCapacity;
  size_t slotCount;  // taken slots, tombstones included
  tArenaBlock* arena;
  char* textBlockEnd;  // non-null: the text's allocation also holds the first records and index
};

namespace {

// Whether an array lies in the text's allocation (and so is neither freed nor
// moved on its own).
bool InTextBlock(const tIniParser* parser, const void* items) {
  const auto at = reinterpret_cast<uintptr_t>(items);
  return parser->textBlockEnd != nullptr && at >= reinterpret_cast<uintptr_t>(parser->text) &&
         at < reinterpret_cast<uintptr_t>(parser->textBlockEnd);
}

void FreeArray(const tIniParser* parser, void* items) {
  if (!InTextBlock(parser, items)) std::free(items);
}

// The text goes last: its allocation may hold the other arrays and the
// arena's first block.
void FreeContent(tIniParser* parser) {
  for (tArenaBlock* block = parser->arena; block != nullptr;) {
    tArenaBlock* next = block->next;
    FreeArray(parser, block);
    block = next;
  }
  FreeArray(parser, parser->sections);
  FreeArray(parser, parser->keys);
  FreeArray(parser, parser->slots);
  std::free(parser->text);
  const uint32_t caseSensitive = parser->caseSensitive;
  *parser = tIniParser{};
  parser->caseSensitive = caseSensitive;
}

char* ArenaAllocate(tIniParser* parser, size_t size) {
  tArenaBlock* block = parser->arena;
  if (block == nullptr || block->size - block->used < size) {
    size_t room = block == nullptr ? kFirstArenaBlock : block->size * 2;
    if (room > kLargestArenaBlock) room = kLargestArenaBlock;
    if (room < size) room = size;
    if (room > SIZE_MAX - sizeof(tArenaBlock)) return nullptr;
    block = static_cast<tArenaBlock*>(std::malloc(sizeof(tArenaBlock) + room));
    if (block == nullptr) return nullptr;
    block->next = parser->arena;
    block->used = 0;
    block->size = room;
    parser->arena = block;
  }
  char* place = reinterpret_cast<char*>(block + 1) + block->used;
  block->used += size;
  return place;
}

// Grows an array by doubling; false when out of memory or out of numbers. An
// array in the text's allocation moves out of it.
template <typename tItem>
bool Reserve(const tIniParser* parser, tItem*& items, size_t count, size_t& capacity) {
  if (count < capacity) return true;
  if (count >= kMostRecords) return false;
  const size_t grown = capacity < 4 ? 8 : capacity * 2;
  void* moved = nullptr;
  if (InTextBlock(parser, items)) {
    moved = std::malloc(grown * sizeof(tItem));
    if (moved != nullptr && count != 0) std::memcpy(moved, items, count * sizeof(tItem));
  } else {
    moved = std::realloc(items, grown * sizeof(tItem));
  }
  if (moved == nullptr) return false;
  items = static_cast<tItem*>(moved);
  capacity = grown;
  return true;
}

// A long text's first room for its sections and keys: what a description of
// this length usually holds, so that the arrays seldom grow during the parse
// (a short text is counted instead).
size_t SectionsFor(size_t length) { return length / 64 + 4; }
size_t KeysFor(size_t length) { return length / 20 + 8; }

// One allocation for a short text (its terminator and padding) and, after
// it, room for every record the text can hold (a key needs an "=", a section
// a "[", and each a line of its own), the index and the first arena block
// such a text usually needs: a description's parse then mostly allocates
// nothing more, and its records lie beside its text. The text is counted
// where it lies now, before it is copied. False when out of memory.
static_assert(sizeof(tIniSection) % 8 == 0 && sizeof(tIniKey) % 8 == 0 && sizeof(tIndexSlot) % 8 == 0 &&
                  sizeof(tArenaBlock) % 8 == 0,
              "the arrays that share the text's allocation stay aligned one after the other");
bool AllocateTextWithRecords(tIniParser* parser, const char* source, size_t length, tMarkTables* tables) {
  const tMarkCounts marks = MarkText(source, length, *tables);
  const size_t lines = marks.lineEnds + 1;
  const size_t textBytes = (length + 1 + kTextPadding + 7) / 8 * 8;
  const size_t sections = marks.brackets < lines ? marks.brackets : lines;
  const size_t keys = marks.equalSigns < lines ? marks.equalSigns : lines;
  const size_t sectionBytes = sections * sizeof(tIniSection);
  const size_t keyBytes = keys * sizeof(tIniKey);
  const size_t slotBytes = kFirstIndexCapacity * sizeof(tIndexSlot);
  const size_t arenaBytes = sizeof(tArenaBlock) + kFirstArenaBlock;
  auto block = static_cast<char*>(std::malloc(textBytes + sectionBytes + keyBytes + slotBytes + arenaBytes));
  if (block == nullptr) return false;
  parser->text = block;
  parser->sections = reinterpret_cast<tIniSection*>(block + textBytes);
  parser->sectionCapacity = sections;
  parser->keys = reinterpret_cast<tIniKey*>(block + textBytes + sectionBytes);
  parser->keyCapacity = keys;
  parser->slots = reinterpret_cast<tIndexSlot*>(block + textBytes + sectionBytes + keyBytes);
  std::memset(static_cast<void*>(parser->slots), 0, slotBytes);
  parser->slotCapacity = kFirstIndexCapacity;
  parser->arena = reinterpret_cast<tArenaBlock*>(block + textBytes + sectionBytes + keyBytes + slotBytes);
  *parser->arena = tArenaBlock{nullptr, 0, kFirstArenaBlock};
  parser->textBlockEnd = block + textBytes + sectionBytes + keyBytes + slotBytes + arenaBytes;
  return true;
}

// The records' arrays, unless the text's allocation holds them already.
bool AllocateRecords(tIniParser* parser, size_t length) {
  if (parser->sections != nullptr) return true;
  const size_t sections = SectionsFor(length);
  const size_t keys = KeysFor(length);
  parser->sections = static_cast<tIniSection*>(std::malloc(sections * sizeof(tIniSection)));
  parser->keys = static_cast<tIniKey*>(std::malloc(keys * sizeof(tIniKey)));
  parser->sectionCapacity = parser->sections == nullptr ? 0 : sections;
  parser->keyCapacity = parser->keys == nullptr ? 0 : keys;
  return parser->sections != nullptr && parser->keys != nullptr;
}

// Gives back what the estimate left over by much. The arrays may move:
// records refer to each other by position only.
template <typename tItem>
void ShrinkRecords(const tIniParser* parser, tItem*& items, size_t count, size_t& capacity) {
  if (capacity <= 2 * count + 16 || InTextBlock(parser, items)) return;
  void* moved = std::realloc(items, (count == 0 ? 1 : count) * sizeof(tItem));
  if (moved == nullptr) return;
  items = static_cast<tItem*>(moved);
  capacity = count;
}

// ---- The index ----------------------------------------------------------------

uint32_t OwnerOf(const tIniParser* parser, uint32_t record) {
  return (record & kSectionRecord) != 0 ? 0 : parser->keys[record - 1].section + 1;
}

const char* NameOf(const tIniParser* parser, uint32_t record) {
  return (record & kSectionRecord) != 0 ? parser->sections[(record & ~kSectionRecord) - 1].name
                                        : parser->keys[record - 1].name;
}

// The slot that holds the record of this owner and name, or else the empty
// slot where it would go. The index is never full.
size_t Probe(const tIniParser* parser, uint32_t owner, uint32_t nameHash, const char* name) {
  const size_t mask = parser->slotCapacity - 1;
  const uint32_t tag = SlotTag(nameHash, owner);
  for (size_t slot = tag & mask;; slot = (slot + 1) & mask) {
    const tIndexSlot& entry = parser->slots[slot];
    if (entry.record == 0) return slot;
    if (entry.record != kTombstone && entry.tag == tag && OwnerOf(parser, entry.record) == owner &&
        NamesEqual(NameOf(parser, entry.record), name, parser->caseSensitive)) {
      return slot;
    }
  }
}

uint32_t FindInIndex(const tIniParser* parser, uint32_t owner, uint32_t nameHash, const char* name) {
  if (parser->slotCapacity == 0) return 0;
  return parser->slots[Probe(parser, owner, nameHash, name)].record;
}

// Doubles the index (a first one when there is none).
bool GrowIndex(tIniParser* parser) {
  const size_t grown = parser->slotCapacity == 0 ? kFirstIndexCapacity : parser->slotCapacity * 2;
  if (grown > (size_t{1} << 32)) return false;
  auto slots = static_cast<tIndexSlot*>(std::calloc(grown, sizeof(tIndexSlot)));
  if (slots == nullptr) return false;
  size_t count = 0;
  for (size_t i = 0; i < parser->slotCapacity; ++i) {
    const tIndexSlot& entry = parser->slots[i];
    if (entry.record == 0 || entry.record == kTombstone) continue;
    size_t slot = entry.tag & (grown - 1);
    while (slots[slot].record != 0) slot = (slot + 1) & (grown - 1);
    slots[slot] = entry;
    ++count;
  }
  FreeArray(parser, parser->slots);
  parser->slots = slots;
  parser->slotCapacity = grown;
  parser->slotCount = count;
  return true;
}

// Makes room for one more entry: the index stays at most half full.
inline bool ReserveSlot(tIniParser* parser) {
  return (parser->slotCount + 1) * 2 <= parser->slotCapacity || GrowIndex(parser);
}

// Files a record under its owner and name; where an entry of that owner and
// name exists, the lower record stays (keys are numbered in their section's
// order, so the first in order stays found).
bool FileInIndex(tIniParser* parser, uint32_t owner, uint32_t nameHash, const char* name, uint32_t record) {
  if (!ReserveSlot(parser)) return false;
  const size_t slot = Probe(parser, owner, nameHash, name);
  tIndexSlot& entry = parser->slots[slot];
  if (entry.record == 0) {
    entry = tIndexSlot{SlotTag(nameHash, owner), record};
    ++parser->slotCount;
  } else if (entry.record > record) {
    entry.record = record;
  }
  return true;
}

// Takes a key out of the index; its slot stays taken, so that probes pass it.
void RemoveFromIndex(tIniParser* parser, uint32_t position) {
  const tIniKey& key = parser->keys[position];
  const size_t slot = Probe(parser, key.section + 1, key.nameHash, key.name);
  if (parser->slots[slot].record == position + 1) parser->slots[slot].record = kTombstone;
}

// ---- Sections and keys ----------------------------------------------------------

bool SectionUsesIndex(const tIniSection& section) { return section.keyCount > kLinearKeys; }

// The key (position + 1) of the section with this name, or 0: the first in
// the section's order.
uint32_t FindKeyOfSection(const tIniParser* parser, uint32_t section, uint32_t nameHash, const char* name) {
  const tIniSection& owner = parser->sections[section];
  if (SectionUsesIndex(owner)) return FindInIndex(parser, section + 1, nameHash, name);
  if ((owner.keyHashBits & KeyHashBit(nameHash)) == 0) return 0;
  for (uint32_t k = owner.firstKey; k != kNoKey; k = parser->keys[k].next) {
    const tIniKey& key = parser->keys[k];
    if (key.nameHash == nameHash && NamesEqual(key.name, name, parser->caseSensitive)) return k + 1;
  }
  return 0;
}

// A section that outgrows the walk files all its keys in the index.
bool IndexSectionKeys(tIniParser* parser, uint32_t section) {
  for (uint32_t k = parser->sections[section].firstKey; k != kNoKey; k = parser->keys[k].next) {
    const tIniKey& key = parser->keys[k];
    if (!FileInIndex(parser, section + 1, key.nameHash, key.name, k + 1)) return false;
  }
  return true;
}

// Opens the section of a header whose name (terminated, hashed before) was
// cut from the text: a new one, or the one of that name read before, which
// takes more keys. Its position + 1, or 0 when out of memory.
uint32_t OpenSection(tIniParser* parser, char* name, uint32_t hash) {
  if (!ReserveSlot(parser)) return 0;
  // A new name's first slot is mostly empty, which needs no probe.
  size_t slot = SlotTag(hash, 0) & (parser->slotCapacity - 1);
  if (parser->slots[slot].record != 0) slot = Probe(parser, 0, hash, name);
  if (const uint32_t existing = parser->slots[slot].record) return existing & ~kSectionRecord;
  if (!Reserve(parser, parser->sections, parser->sectionCount, parser->sectionCapacity)) return 0;
  parser->sections[parser->sectionCount] = tIniSection{name, hash, kNoKey, kNoKey, 0, 0, false};
  const auto section = static_cast<uint32_t>(++parser->sectionCount);
  parser->slots[slot] = tIndexSlot{SlotTag(hash, 0), kSectionRecord | section};
  ++parser->slotCount;
  return section;
}

// A later duplicate key replaces the value and keeps the first key's place:
// whether the section already holds a key of this name, now given the value.
bool ReplaceDuplicate(tIniParser* parser, uint32_t section, uint32_t hash, const char* name, char* value,
                      uint32_t flags) {
  const uint32_t existing = FindKeyOfSection(parser, section, hash, name);
  if (existing == 0) return false;
  tIniKey& key = parser->keys[existing - 1];
  key.value = value;
  key.flags = (key.flags & ~kKeyHasBackslash) | flags;
  return true;
}

// State of one parse: the section that receives key lines, whether a key
// may continue (only then are keys joined), and how many values need their
// escapes resolved at most. The key count and the receiving section's running
// fields change with every key, so the parse keeps them here, where they may
// stay in registers, and writes them back to the parser (StoreKeyCount,
// StoreReceiving) before anything else reads them.
struct tParseState {
  tIniParser* parser;
  tIniKey* keys;  // the parser's, which moves only when it grows
  size_t keyCount;
  size_t keyCapacity;
  uint32_t receiving;     // the section's position, kNoSection before any header
  uint32_t lastKey;       // the receiving section's
  uint32_t sectionKeys;   // its keyCount
  uint64_t keyHashBits;   // its
  bool continuationSeen;
  size_t escapedKeys;  // key lines whose value holds a backslash
};

inline __attribute__((always_inline)) void StoreKeyCount(tParseState& state) {
  state.parser->keyCount = state.keyCount;
}

inline __attribute__((always_inline)) void StoreReceiving(tParseState& state) {
  if (state.receiving == kNoSection) return;
  tIniSection& section = state.parser->sections[state.receiving];
  section.lastKey = state.lastKey;
  section.keyCount = state.sectionKeys;
  section.keyHashBits = state.keyHashBits;
}

inline __attribute__((always_inline)) void LoadReceiving(tParseState& state, uint32_t receiving) {
  const tIniSection& section = state.parser->sections[receiving];
  state.receiving = receiving;
  state.lastKey = section.lastKey;
  state.sectionKeys = section.keyCount;
  state.keyHashBits = section.keyHashBits;
}

// Room for one more key; false when out of memory.
inline __attribute__((always_inline)) bool ReserveKey(tParseState& state) {
  if (state.keyCount < state.keyCapacity) return true;
  tIniParser* parser = state.parser;
  StoreKeyCount(state);
  if (!Reserve(parser, parser->keys, parser->keyCount, parser->keyCapacity)) return false;
  state.keys = parser->keys;
  state.keyCapacity = parser->keyCapacity;
  return true;
}

// A section that has outgrown the walk files its keys in the index: all of
// them when it just did, else the new one.
int32_t FileInLargeSection(tIniParser* parser, uint32_t section, uint32_t keyCount, uint32_t position) {
  if (keyCount == kLinearKeys + 1) return IndexSectionKeys(parser, section) ? 0 : kIniErrorOutOfMemory;
  const tIniKey& key = parser->keys[position];
  return FileInIndex(parser, section + 1, key.nameHash, key.name, position + 1) ? 0 : kIniErrorOutOfMemory;
}

// Files a key of the receiving section (name and value terminated, the name
// hashed before). mayContinue: the name may continue a value.
inline __attribute__((always_inline)) int32_t AddKey(tParseState& state, char* name, uint32_t hash, char* value,
                                                     bool hasBackslash, bool mayContinue) {
  const uint32_t section = state.receiving;
  const uint32_t flags = hasBackslash ? kKeyHasBackslash : 0;
  state.escapedKeys += hasBackslash ? 1 : 0;
  // Most keys are new to their section, which its hash bits tell at once.
  if (state.sectionKeys > kLinearKeys || (state.keyHashBits & KeyHashBit(hash)) != 0) {
    StoreReceiving(state);
    if (ReplaceDuplicate(state.parser, section, hash, name, value, flags)) return 0;
  }
  if (!ReserveKey(state)) return kIniErrorOutOfMemory;
  const auto position = static_cast<uint32_t>(state.keyCount++);
  state.keys[position] = tIniKey{name, value, hash, section, kNoKey, flags};
  if (state.lastKey == kNoKey) {
    state.parser->sections[section].firstKey = position;
  } else {
    state.keys[state.lastKey].next = position;
  }
  state.lastKey = position;
  state.keyHashBits |= KeyHashBit(hash);
  ++state.sectionKeys;
  if (mayContinue) {
    state.keys[position].flags |= kKeyMayContinue;
    state.parser->sections[section].holdsContinuation = true;
    state.continuationSeen = true;
  }
  if (state.sectionKeys <= kLinearKeys) return 0;
  StoreReceiving(state);
  return FileInLargeSection(state.parser, section, state.sectionKeys, position);
}

// ---- Lines ------------------------------------------------------------------------

// Blanks are passed up to a byte that is none: each part of a line ends at
// one (its "=", "]", line end, or the first byte of a part not empty), so
// the walks need no bound.
inline __attribute__((always_inline)) void SkipBlanks(char*& begin) {
  while (IsBlank(static_cast<unsigned char>(*begin))) ++begin;
}

inline __attribute__((always_inline)) void DropBlanks(char*& end) {
  while (IsBlank(static_cast<unsigned char>(end[-1]))) --end;
}

// The marks a line's reading asks for: the tables and the region of the
// text they cover, and the next backslash, before which most lines lie.
struct tLineMarks {
  char* text;
  char* end;  // the text's terminator
  const tMarkTables* tables;
  const char* base;         // the text's byte of the tables' first bit
  const char* windowLimit;  // a line that begins here or later needs the next region
  tMarkTables* region;      // a longer text's tables, made a region at a time; null for a short text
  const char* nextBackslash;  // the first at or after where one was last looked for, the text's end for none
};

// A longer text's tables for the region from from's block on, as far as it
// reaches; a line that begins in its last block may reach past it. Only the
// marks at or after from count: the parse writes only into lines it has
// finished with, which lie before.
__attribute__((noinline)) void MarkRegion(tLineMarks& marks, const char* from) {
  char* const base = marks.text + (static_cast<size_t>(from - marks.text) & ~(kBlock - 1));
  const size_t blocksLeft = static_cast<size_t>(marks.end - base) / kBlock + 1;
  const size_t blocks = blocksLeft < kRegionBlocks ? blocksLeft : kRegionBlocks;
  for (size_t block = 0; block < blocks; ++block) {
    StoreLittleEndian(marks.region->of[kLineEnd] + 8 * block, MarksOfBlock<kLineEnd>(base + kBlock * block));
    StoreLittleEndian(marks.region->of[kEqualSign] + 8 * block, MarksOfBlock<kEqualSign>(base + kBlock * block));
  }
  for (unsigned kind = 0; kind < kMarkKinds; ++kind) std::memset(marks.region->of[kind] + 8 * blocks, 0, 8);
  marks.tables = marks.region;
  marks.base = base;
  marks.windowLimit = blocks == blocksLeft ? marks.end + 1 : base + kBlock * (blocks - 1);
}

// A line's end and its first "=" (its end when it has none).
struct tLineCut {
  char* end;
  char* equals;
};

// A line too long for one word of marks, read from the text a chunk at a
// time (the text's padding lies beyond its end).
__attribute__((noinline)) tLineCut CutLongLine(char* begin) {
  char* equals = nullptr;
  for (char* p = begin;; p += kChunk) {
    const uint64_t ends = ChunkLineEnds(p);
    const uint64_t beforeEnd = (ends & (0 - ends)) - 1;  // every bit when no end is in the chunk
    const uint64_t signs = ChunkMatches(p, '=') & beforeEnd;
    if (equals == nullptr && signs != 0) equals = p + FirstFlagged(signs);
    if (ends != 0) {
      char* const end = p + FirstFlagged(ends);
      return tLineCut{end, equals != nullptr ? equals : end};
    }
  }
}

// The line that begins at begin: a word of each kind of mark read from
// begin's bit on reaches 57 bytes at least, most lines' end.
inline __attribute__((always_inline)) tLineCut CutLine(tLineMarks& marks, char* begin) {
  if (marks.region != nullptr && begin >= marks.windowLimit) MarkRegion(marks, begin);
  const auto at = static_cast<size_t>(begin - marks.base);
  const unsigned shift = at % 8;
  const uint64_t ends = LoadLittleEndian(marks.tables->of[kLineEnd] + at / 8) >> shift;
  const uint64_t signs = LoadLittleEndian(marks.tables->of[kEqualSign] + at / 8) >> shift;
  if (ends == 0) return CutLongLine(begin);
  char* const end = begin + FirstBit(ends);
  const uint64_t signsBefore = signs & ((ends & (0 - ends)) - 1);
  return tLineCut{end, signsBefore != 0 ? begin + FirstBit(signsBefore) : end};
}

// Whether text(from, to) holds a backslash, from after every earlier from
// and before the text's end.
inline __attribute__((always_inline)) bool BackslashBetween(tLineMarks& marks, const char* from, const char* to) {
  if (marks.nextBackslash <= from) {
    const auto found = static_cast<const char*>(
        std::memchr(from + 1, '\\', static_cast<size_t>(marks.end - from - 1)));
    marks.nextBackslash = found != nullptr ? found : marks.end;
  }
  return marks.nextBackslash < to;
}

// A header "[name]" (begin just after the "["; blanks around the name are
// cut, anything after the "]" ignored) makes its section receive the lines
// that follow. Without a "]" or a name the line is skipped.
inline __attribute__((always_inline)) int32_t ReadHeader(tParseState& state, char* begin, char* end) {
  char* const close = FindInLine(begin, end, ']');
  if (close == nullptr) return 0;
  SkipBlanks(begin);
  if (begin == close) return 0;
  char* nameEnd = close;
  DropBlanks(nameEnd);
  const uint32_t hash = HashCutName(begin, static_cast<size_t>(nameEnd - begin), state.parser->caseSensitive);
  *nameEnd = '\0';
  StoreReceiving(state);
  const uint32_t section = OpenSection(state.parser, begin, hash);
  if (section == 0) return kIniErrorOutOfMemory;
  LoadReceiving(state, section - 1);
  return 0;
}

// Whether a key of this name may continue a value: it ends in a digit and
// holds " Line".
inline __attribute__((always_inline)) bool MayContinue(const char* name, size_t length) {
  return static_cast<unsigned char>(name[length - 1] - '0') < 10 && HasContinuationMarker(name, length);
}

// Classifies the line [begin, end), whose first "=" is at equals (end or
// later: none), and cuts its names and value out in place (the byte at end
// may be overwritten: the line's end has been seen). Comments, blank and
// malformed lines are skipped without error. Blanks are cut from each part
// once: those at the line's end from the part that ends it. Everything read
// from the line (a backslash in the value, the name's hash and " Line") is
// found before a terminator is written: a read across a byte just stored
// would wait for the store.
inline __attribute__((always_inline)) int32_t ReadLine(tParseState& state, tLineMarks& marks, char* begin,
                                                       char* const end, char* const equals) {
  SkipBlanks(begin);
  if (begin == end || *begin == ';') return 0;
  if (*begin == '[') return ReadHeader(state, begin + 1, end);
  if (equals >= end) return 0;    // no "="
  if (begin == equals) return 0;  // no name before it
  char* keyEnd = equals;
  char* valueBegin = keyEnd + 1;
  SkipBlanks(valueBegin);
  if (valueBegin == end) return 0;
  if (state.receiving == kNoSection) return 0;  // a key before any section header
  char* valueEnd = end;
  DropBlanks(keyEnd);
  DropBlanks(valueEnd);
  if (*valueBegin == '"') {
    if (valueEnd - valueBegin >= 2 && valueEnd[-1] == '"') ++valueBegin, --valueEnd;
  }
  const bool hasBackslash = BackslashBetween(marks, equals, end);
  const auto nameLength = static_cast<size_t>(keyEnd - begin);
  const uint32_t hash = HashCutName(begin, nameLength, state.parser->caseSensitive);
  const bool mayContinue = MayContinue(begin, nameLength);
  *keyEnd = '\0';
  *valueEnd = '\0';
  return AddKey(state, begin, hash, valueBegin, hasBackslash, mayContinue);
}

// What the reading of the lines found besides the records.
struct tLinesRead {
  int32_t result;
  bool continuationSeen;  // a key may continue
  size_t escapedKeys;     // keys whose value as read holds a backslash, at most
};

// The lines of the parser's text[begin, length); text[length] is a
// terminator, and kTextPadding zero bytes follow it, so that its marks and
// chunks may be read whole. A short text's tables come with it, a longer
// one's (null) are made here. A line ends at CR, LF, NUL or the end of the
// text. The line between the two bytes of a CR LF or LF CR pair is empty, and
// an empty line adds nothing, so a pair ends one line only; an LF after a
// line's end, as in the usual CR LF, is passed at once (the cut of the line
// writes nothing after its end).
tLinesRead ReadLines(tIniParser* parser, size_t begin, size_t length, const tMarkTables* tables) {
  char* const text = parser->text;
  char* const end = text + length;
  tParseState state{parser, parser->keys, parser->keyCount, parser->keyCapacity, kNoSection, kNoKey, 0, 0, false, 0};
  tMarkTables region;  // a longer text's, made as the first line is read
  tLineMarks marks = tables != nullptr ? tLineMarks{text, end, tables, text, end + 1, nullptr, text}
                                       : tLineMarks{text, end, &region, text, text, &region, text};
  int32_t result = 0;
  for (char* lineBegin = text + begin;;) {
    const tLineCut line = CutLine(marks, lineBegin);
    result = ReadLine(state, marks, lineBegin, line.end, line.equals);
    if (result < 0 || line.end >= end) break;
    lineBegin = line.end + (line.end[1] == '\n' ? 2 : 1);
    while (lineBegin[0] == '\r' && lineBegin[1] == '\n') lineBegin += 2;  // an empty line, which adds nothing
  }
  StoreReceiving(state);
  StoreKeyCount(state);
  return tLinesRead{result, state.continuationSeen, state.escapedKeys};
}

// ---- Continued values ---------------------------------------------------------------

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

bool StartsRun(const tIniKey& key, size_t* baseLength) {
  int32_t number = 0;
  return (key.flags & kKeyMayContinue) != 0 && ContinuationNumber(key.name, &number, baseLength) && number == 1;
}

bool ContinuesRun(const tIniKey& key) {
  int32_t number = 0;
  size_t ignored = 0;
  return (key.flags & kKeyMayContinue) != 0 && ContinuationNumber(key.name, &number, &ignored) && number != 1;
}

// Makes the run that starts at first one key named after it without its
// " Line<n>" and holding the run's values joined in order; the others leave
// the section (and the index). The key after the run, or kNoKey.
uint32_t JoinRun(tIniParser* parser, uint32_t first, size_t baseLength, bool* outOfMemory) {
  tIniKey* keys = parser->keys;
  tIniSection& section = parser->sections[keys[first].section];
  const bool indexed = SectionUsesIndex(section);
  uint32_t after = keys[first].next;
  size_t total = std::strlen(keys[first].value);
  for (; after != kNoKey && ContinuesRun(keys[after]); after = keys[after].next) total += std::strlen(keys[after].value);
  char* value = keys[first].value;
  if (keys[first].next != after) {
    value = ArenaAllocate(parser, total + 1);
    if (value == nullptr) {
      *outOfMemory = true;
      return after;  // the run stays as it was read
    }
    size_t written = 0;
    for (uint32_t k = first; k != after; k = keys[k].next) {
      const size_t length = std::strlen(keys[k].value);
      std::memcpy(value + written, keys[k].value, length);
      written += length;
    }
    value[written] = '\0';
  }
  for (uint32_t k = first; k != after; k = keys[k].next) {
    if (indexed) RemoveFromIndex(parser, k);
    if (k == first) continue;
    keys[first].flags |= keys[k].flags & kKeyHasBackslash;
    keys[k].flags |= kKeyJoined;
  }
  keys[first].value = value;
  keys[first].next = after;
  if (after == kNoKey) section.lastKey = first;
  keys[first].name[baseLength] = '\0';
  keys[first].nameHash = HashName(keys[first].name, baseLength, parser->caseSensitive);
  section.keyHashBits |= KeyHashBit(keys[first].nameHash);
  if (indexed && !FileInIndex(parser, keys[first].section + 1, keys[first].nameHash, keys[first].name, first + 1)) {
    *outOfMemory = true;
  }
  return after;
}

// Joins the continued values of every section, in one pass over each.
int32_t JoinContinuations(tIniParser* parser) {
  bool outOfMemory = false;
  for (size_t s = 0; s < parser->sectionCount && !outOfMemory; ++s) {
    if (!parser->sections[s].holdsContinuation) continue;
    uint32_t k = parser->sections[s].firstKey;
    while (k != kNoKey && !outOfMemory) {
      size_t baseLength = 0;
      k = StartsRun(parser->keys[k], &baseLength) ? JoinRun(parser, k, baseLength, &outOfMemory) : parser->keys[k].next;
    }
  }
  return outOfMemory ? kIniErrorOutOfMemory : 0;
}

// ---- Values -------------------------------------------------------------------------

int HexDigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Resolves the escapes of raw into out (room for strlen(raw) + 1 bytes; the
// result is never longer). A "\x" with fewer than two characters left, and a
// backslash at the very end, produce nothing: the conversion stops at the end
// of the value. The bytes between backslashes are copied a run at a time.
void ResolveEscapes(const char* raw, size_t length, char* out) {
  size_t written = 0;
  size_t i = 0;
  while (i < length) {
    const auto backslash = static_cast<const char*>(std::memchr(raw + i, '\\', length - i));
    const size_t run = backslash == nullptr ? length - i : static_cast<size_t>(backslash - (raw + i));
    std::memcpy(out + written, raw + i, run);
    written += run;
    i += run + 1;  // past the backslash
    if (i >= length) break;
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

// Every value is resolved once, here, so that reading one writes nothing. A
// value without a backslash is its own resolution; one with a backslash is
// never a valid number, so its text as read is not kept. At most
// escapedKeys keys have such a value: the walk ends after as many. False
// when out of memory: the parse then fails, and the values left unresolved
// read as out of memory.
bool ResolveValues(tIniParser* parser, size_t escapedKeys) {
  bool resolvedAll = true;
  for (size_t k = 0; k < parser->keyCount && escapedKeys > 0; ++k) {
    tIniKey& key = parser->keys[k];
    if ((key.flags & kKeyHasBackslash) == 0 || (key.flags & kKeyJoined) != 0) continue;
    --escapedKeys;
    const size_t length = std::strlen(key.value);
    char* resolved = ArenaAllocate(parser, length + 1);
    if (resolved != nullptr) ResolveEscapes(key.value, length, resolved);
    resolvedAll = resolvedAll && resolved != nullptr;
    key.value = resolved;
  }
  return resolvedAll;
}

// Where the lines start: after a UTF-8 byte-order mark; -3 for a UTF-16 or
// UTF-32 one.
int32_t TextStart(const unsigned char* b, size_t length, size_t* start) {
  *start = 0;
  if (length >= 4 && ((b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) ||
                      (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF))) {
    return kIniErrorUnsupportedEncoding;
  }
  if (length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    *start = 3;
  } else if (length >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    return kIniErrorUnsupportedEncoding;
  }
  return 0;
}

// Parses the parser's own text of length bytes (terminated at text[length]).
// A text that shares its allocation with its records was counted as it was
// placed, and tables hold its marks.
int32_t ParseOwnText(tIniParser* parser, size_t length, const tMarkTables* tables) {
  size_t start = 0;
  const int32_t encoding = TextStart(reinterpret_cast<const unsigned char*>(parser->text), length, &start);
  if (encoding < 0) return encoding;
  if (!AllocateRecords(parser, length - start)) return kIniErrorOutOfMemory;
  const tLinesRead read = ReadLines(parser, start, length, parser->textBlockEnd != nullptr ? tables : nullptr);
  int32_t result = read.result;
  ShrinkRecords(parser, parser->sections, parser->sectionCount, parser->sectionCapacity);
  ShrinkRecords(parser, parser->keys, parser->keyCount, parser->keyCapacity);
  if (read.continuationSeen) {
    const int32_t joined = JoinContinuations(parser);
    if (result >= 0) result = joined;
  }
  if (!ResolveValues(parser, read.escapedKeys) && result >= 0) result = kIniErrorOutOfMemory;
  return result < 0 ? result : 0;
}

// Makes room for more of a file that filled the text: twice the room, or the
// file's size now when that is more.
bool GrowText(tIniParser* parser, nQXKAVO000::tOsFile file, size_t* capacity) {
  size_t grown = *capacity > SIZE_MAX / 2 ? 0 : *capacity * 2;
  uint64_t size = 0;
  if (nQXKAVO000::OsGetFileSize(file, &size) && size < SIZE_MAX / 2 - 2 && size + 2 > grown) {
    grown = static_cast<size_t>(size) + 2;
  }
  auto moved = grown == 0 ? nullptr : static_cast<char*>(std::realloc(parser->text, grown + kTextPadding));
  if (moved == nullptr) return false;
  parser->text = moved;
  *capacity = grown;
  return true;
}

// Reads on into the text (capacity bytes and the padding, used of them read;
// full: the last read filled it) to the file's end, and terminates it. What
// was read before a read error is kept.
int32_t ReadRest(tIniParser* parser, nQXKAVO000::tOsFile file, size_t capacity, size_t used, bool full,
                 size_t* length) {
  int32_t result = 0;
  for (;;) {
    if (full && !GrowText(parser, file, &capacity)) {
      result = kIniErrorOutOfMemory;
      break;
    }
    const size_t wanted = capacity - 1 - used;
    const int64_t got = nQXKAVO000::OsReadFile(file, parser->text + used, wanted);
    if (got < 0) {
      result = kIniErrorRead;
      break;
    }
    used += static_cast<size_t>(got);
    full = static_cast<size_t>(got) == wanted;
    if (!full) break;
  }
  std::memset(parser->text + used, 0, 1 + kTextPadding);
  *length = used;
  return result;
}

// Reads the open file to its end into the parser's text. With the size known
// from the opening, one read takes it all while the size holds; otherwise a
// first read of kFirstRead bytes, onto the stack, takes most descriptions
// whole, and their text gets one allocation with its records; a larger file
// asks its size then. A file that grew meanwhile is read on, one that shrank
// ends earlier. What was read before a read error is kept. tables: room for
// the marks of a short file.
int32_t ReadWholeFile(tIniParser* parser, nQXKAVO000::tOsFile file, const uint64_t* sizeWhenOpened, size_t* length,
                      tMarkTables* tables) {
  if (sizeWhenOpened != nullptr) {
    if (*sizeWhenOpened > SIZE_MAX / 2 - 2) return kIniErrorOutOfMemory;
    // One byte more than expected tells growth; one more holds the terminator.
    const size_t capacity = static_cast<size_t>(*sizeWhenOpened) + 2;
    parser->text = static_cast<char*>(std::malloc(capacity + kTextPadding));
    if (parser->text == nullptr) return kIniErrorOutOfMemory;
    return ReadRest(parser, file, capacity, 0, false, length);
  }
  char first[kFirstRead];
  const int64_t got = nQXKAVO000::OsReadFile(file, first, kFirstRead);
  if (got >= 0 && static_cast<size_t>(got) == kFirstRead) {
    parser->text = static_cast<char*>(std::malloc(kFirstRead + 1 + kTextPadding));
    if (parser->text == nullptr) return kIniErrorOutOfMemory;
    std::memcpy(parser->text, first, kFirstRead);
    return ReadRest(parser, file, kFirstRead + 1, kFirstRead, true, length);
  }
  const size_t used = got < 0 ? 0 : static_cast<size_t>(got);
  if (!AllocateTextWithRecords(parser, first, used, tables)) return kIniErrorOutOfMemory;
  if (used != 0) std::memcpy(parser->text, first, used);
  std::memset(parser->text + used, 0, 1 + kTextPadding);
  *length = used;
  return got < 0 ? kIniErrorRead : 0;
}

const tIniKey* FindKey(const tIniParser* parser, const char* sectionName, const char* keyName) {
  if (parser == nullptr || sectionName == nullptr || keyName == nullptr) return nullptr;
  const uint32_t section = FindInIndex(parser, 0, HashName(sectionName, parser->caseSensitive), sectionName);
  if (section == 0) return nullptr;
  const uint32_t key =
      FindKeyOfSection(parser, (section & ~kSectionRecord) - 1, HashName(keyName, parser->caseSensitive), keyName);
  return key == 0 ? nullptr : &parser->keys[key - 1];
}

// The number readers' view of a key's value as read: a value that held a
// backslash can only be invalid, whatever it resolved to.
const char* NumberText(const tIniKey& key) { return (key.flags & kKeyHasBackslash) != 0 ? "\\" : key.value; }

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

// Reads and parses a file just opened (or not: the open's failure), and
// closes it.
int32_t ParseFileOpenedBy(tIniParser* parser, nQXKAVO000::tOsFile file, bool outOfMemory) {
  if (file == nQXKAVO000::kNoFile) return outOfMemory ? kIniErrorOutOfMemory : kIniErrorOpen;
  size_t length = 0;
  tMarkTables tables;
  const int32_t read = ReadWholeFile(parser, file, nullptr, &length, &tables);
  nQXKAVO000::OsCloseFile(file);
  if (parser->text == nullptr) return read;
  const int32_t parsed = ParseOwnText(parser, length, &tables);
  return read < 0 ? read : parsed;
}

}  // namespace

tIniParser* CreateIniParser() { return static_cast<tIniParser*>(std::calloc(1, sizeof(tIniParser))); }

void FreeIniParser(tIniParser* parser) {
  if (parser == nullptr) return;
  FreeContent(parser);
  std::free(parser);
}

void SetIniCaseSensitive(tIniParser* parser, uint32_t caseSensitive) {
  if (parser != nullptr) parser->caseSensitive = caseSensitive != 0 ? 1 : 0;
}

int32_t ParseIniFile(tIniParser* parser, const wchar_t* path) {
  if (parser == nullptr) return kIniErrorOpen;
  FreeContent(parser);
  bool outOfMemory = false;
  const nQXKAVO000::tOsFile file = nQXKAVO000::OsOpenFileForReading(path, &outOfMemory);
  return ParseFileOpenedBy(parser, file, outOfMemory);
}

int32_t ParseIniFileUtf8(tIniParser* parser, const char* path, nQXKAVO000::tOsFolder folder, size_t nameOffset) {
  if (parser == nullptr) return kIniErrorOpen;
  FreeContent(parser);
  bool outOfMemory = false;
  const nQXKAVO000::tOsFile file = nQXKAVO000::OsOpenFileInFolder(folder, path, nameOffset, &outOfMemory);
  return ParseFileOpenedBy(parser, file, outOfMemory);
}

int32_t ParseIniOpenFile(tIniParser* parser, nQXKAVO000::tOsFile file, uint64_t sizeWhenOpened) {
  if (parser == nullptr || file == nQXKAVO000::kNoFile) return kIniErrorOpen;
  FreeContent(parser);
  size_t length = 0;
  const int32_t read = ReadWholeFile(parser, file, &sizeWhenOpened, &length, nullptr);
  if (parser->text == nullptr) return read;
  const int32_t parsed = ParseOwnText(parser, length, nullptr);
  return read < 0 ? read : parsed;
}

int32_t ParseIniText(tIniParser* parser, const char* text, size_t length) {
  if (parser == nullptr || (text == nullptr && length != 0)) return kIniErrorOpen;
  FreeContent(parser);
  if (length > SIZE_MAX - 1 - kTextPadding) return kIniErrorOutOfMemory;
  tMarkTables tables;
  if (length <= kFirstRead) {
    if (!AllocateTextWithRecords(parser, text, length, &tables)) return kIniErrorOutOfMemory;
  } else {
    parser->text = static_cast<char*>(std::malloc(length + 1 + kTextPadding));
  }
  if (parser->text == nullptr) return kIniErrorOutOfMemory;
  if (length != 0) std::memcpy(parser->text, text, length);
  std::memset(parser->text + length, 0, 1 + kTextPadding);
  return ParseOwnText(parser, length, &tables);
}

int32_t FindIniKey(tIniParser* parser, const char* section, const char* key) {
  return FindKey(parser, section, key) != nullptr ? kIniFound : kIniNotFound;
}

int32_t GetIniValue(tIniParser* parser, const char* section, const char* key, const char** text) {
  if (text != nullptr) *text = nullptr;
  const tIniKey* found = FindKey(parser, section, key);
  if (found == nullptr) return kIniNotFound;
  if (found->value == nullptr) return kIniErrorOutOfMemory;
  if (text != nullptr) *text = found->value;
  return kIniFound;
}

int32_t GetIniI32(tIniParser* parser, const char* section, const char* key, int32_t* out) {
  const tIniKey* found = FindKey(parser, section, key);
  if (found == nullptr) return kIniNotFound;
  bool negative = false;
  uint64_t magnitude = 0;
  const tNumberForm form = ReadDecimal(NumberText(*found), &negative, &magnitude);
  if (form == tNumberForm::kBlank) return kIniNotFound;
  if (form == tNumberForm::kInvalid || magnitude > (negative ? 2147483648ull : 2147483647ull)) return kIniErrorNotI32;
  if (out != nullptr) {
    *out = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
  }
  return kIniFound;
}

int32_t GetIniU32(tIniParser* parser, const char* section, const char* key, uint32_t* out) {
  const tIniKey* found = FindKey(parser, section, key);
  if (found == nullptr) return kIniNotFound;
  bool negative = false;
  uint64_t magnitude = 0;
  const tNumberForm form = ReadDecimal(NumberText(*found), &negative, &magnitude);
  if (form == tNumberForm::kBlank) return kIniNotFound;
  if (form == tNumberForm::kInvalid || negative) return kIniErrorNotU32;
  if (out != nullptr) *out = static_cast<uint32_t>(magnitude);
  return kIniFound;
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
