// The INI text parser's entry points: the whole file (or text) is taken into
// the parser at once and parsed in three steps over the table of
// IniParserTable.h: the lines (IniParserLines.cpp), then the continued keys
// joined, then every value's escapes resolved where it lies. Once a parse is
// done nothing in the parser is written again, so any number of threads may
// read one parser at the same time.
#include "pxidrivertools/inifile/IniParser.h"

#include <cstring>
#include <new>

#include "pxidrivertools/inifile/IniParserLines.h"
#include "pxidrivertools/inifile/IniParserTable.h"
#include "pxidrivertools/inifile/IniParserValues.h"
#include "qxkavo/quarks/osFileOpen.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {

// Most descriptions fit in one read of this size.
constexpr size_t kFirstRead = 4096;

// Where the lines start: after a UTF-8 byte-order mark. UTF-16 and UTF-32
// texts are refused.
int32_t TextStart(const std::vector<char>& text, size_t* start) {
  const size_t length = text.size() - 1;
  const auto b = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  *start = 0;
  if (length >= 4 && ((b(0) == 0xFF && b(1) == 0xFE && b(2) == 0 && b(3) == 0) ||
                      (b(0) == 0 && b(1) == 0 && b(2) == 0xFE && b(3) == 0xFF))) {
    return kIniErrorUnsupportedEncoding;
  }
  if (length >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
    *start = 3;
  } else if (length >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) {
    return kIniErrorUnsupportedEncoding;
  }
  return 0;
}

// Every key in a section, in order; the keys joined into another are in
// none.
void ResolveAllEscapes(tIniParser& parser) {
  for (const tIniSection& section : parser.sections) {
    for (uint32_t k = section.firstKey; k != kNoRecord; k = parser.keys[k].next) {
      if (parser.keys[k].hasBackslash) ResolveEscapesInPlace(parser.keys[k].value);
    }
  }
}

// Parses the parser's text, whose last byte is a terminator (an empty text:
// nothing was read). Running out of memory ends the parse with what was read
// so far, every value of it readable.
int32_t ParseOwnText(tIniParser& parser) {
  if (parser.text.empty()) return 0;
  size_t start = 0;
  const int32_t encoding = TextStart(parser.text, &start);
  if (encoding < 0) return encoding;
  char* const text = parser.text.data();
  const size_t length = parser.text.size() - 1;
  int32_t result = 0;
  try {
    ReserveTable(parser, length - start);
    ReadLines(parser, text + start, text + length);
  } catch (const std::bad_alloc&) {
    result = kIniErrorOutOfMemory;
  }
  if (!JoinContinuedValues(parser)) result = kIniErrorOutOfMemory;
  ResolveAllEscapes(parser);
  return result;
}

// The room to read into after a read filled the text: twice as much, or the
// file's size now and two bytes when that is more (one to tell that it grew
// meanwhile, one for the terminator).
size_t GrownRoom(nQXKAVO000::tOsFile file, size_t room) {
  size_t grown = room > SIZE_MAX / 4 ? SIZE_MAX / 2 : room * 2;
  uint64_t size = 0;
  if (nQXKAVO000::OsGetFileSize(file, &size) && size < SIZE_MAX / 2 - 2 && size + 2 > grown) {
    grown = static_cast<size_t>(size) + 2;
  }
  return grown;
}

// Reads on from the file into text, which holds used bytes already and has
// room for more (its size), to the file's end, and terminates it. One byte
// of the room is kept for the terminator; a read that fills what it asked
// for reads on into more room, and one that returns less has met the end.
// What was read before a read error or before memory ran out is kept.
int32_t ReadRest(nQXKAVO000::tOsFile file, std::vector<char>& text, size_t used) {
  int32_t result = 0;
  try {
    for (;;) {
      const size_t wanted = text.size() - 1 - used;
      const int64_t got = nQXKAVO000::OsReadFile(file, text.data() + used, wanted);
      if (got < 0) {
        result = kIniErrorRead;
        break;
      }
      used += static_cast<size_t>(got);
      if (static_cast<size_t>(got) < wanted) break;
      text.resize(GrownRoom(file, text.size()));
    }
  } catch (const std::bad_alloc&) {
    result = kIniErrorOutOfMemory;
  }
  text[used] = '\0';
  text.resize(used + 1);
  return result;
}

// Reads a file just opened whole into the parser's text. Most descriptions
// fit in a first read onto the stack, after which the text takes just the
// room it needs; a larger file reads on.
int32_t ReadWholeFile(tIniParser& parser, nQXKAVO000::tOsFile file) {
  char first[kFirstRead];
  const int64_t got = nQXKAVO000::OsReadFile(file, first, sizeof first);
  const size_t used = got < 0 ? 0 : static_cast<size_t>(got);
  try {
    parser.text.reserve(used + 1);
    parser.text.assign(first, first + used);
    if (used < sizeof first) {
      parser.text.push_back('\0');
      return got < 0 ? kIniErrorRead : 0;
    }
    parser.text.resize(GrownRoom(file, used + 1));
  } catch (const std::bad_alloc&) {
    parser.text.clear();
    return kIniErrorOutOfMemory;
  }
  return ReadRest(file, parser.text, used);
}

// Reads and parses a file just opened (or the open's failure).
int32_t ParseOpenedFile(tIniParser& parser, nQXKAVO000::tOsFile file, bool outOfMemory) {
  if (file == nQXKAVO000::kNoFile) return outOfMemory ? kIniErrorOutOfMemory : kIniErrorOpen;
  const int32_t read = ReadWholeFile(parser, file);
  const int32_t parsed = ParseOwnText(parser);
  return read < 0 ? read : parsed;
}

const tIniKey* Lookup(const tIniParser* parser, const char* section, const char* key) {
  return parser == nullptr ? nullptr : FindKey(*parser, section, key);
}

// The text the number readers read: a value that held a backslash can only
// be invalid, whatever it resolved to.
const char* NumberText(const tIniKey& key) { return key.hasBackslash ? "\\" : key.value; }

}  // namespace

tIniParser* CreateIniParser() { return new (std::nothrow) tIniParser(); }

void FreeIniParser(tIniParser* parser) { delete parser; }

void SetIniCaseSensitive(tIniParser* parser, uint32_t caseSensitive) {
  if (parser != nullptr) parser->caseSensitive = caseSensitive != 0 ? 1 : 0;
}

int32_t ParseIniFile(tIniParser* parser, const wchar_t* path) {
  if (parser == nullptr) return kIniErrorOpen;
  ClearTable(*parser);
  bool outOfMemory = false;
  const nQXKAVO000::tOsFile file = nQXKAVO000::OsOpenFileForReading(path, &outOfMemory);
  const int32_t result = ParseOpenedFile(*parser, file, outOfMemory);
  nQXKAVO000::OsCloseFile(file);
  return result;
}

int32_t ParseIniFileUtf8(tIniParser* parser, const char* path, nQXKAVO000::tOsFolder folder, size_t nameOffset) {
  if (parser == nullptr) return kIniErrorOpen;
  ClearTable(*parser);
  bool outOfMemory = false;
  const nQXKAVO000::tOsFile file = nQXKAVO000::OsOpenFileInFolder(folder, path, nameOffset, &outOfMemory);
  const int32_t result = ParseOpenedFile(*parser, file, outOfMemory);
  nQXKAVO000::OsCloseFile(file);
  return result;
}

int32_t ParseIniOpenFile(tIniParser* parser, nQXKAVO000::tOsFile file, uint64_t sizeWhenOpened) {
  if (parser == nullptr || file == nQXKAVO000::kNoFile) return kIniErrorOpen;
  ClearTable(*parser);
  if (sizeWhenOpened > SIZE_MAX / 2 - 2) return kIniErrorOutOfMemory;
  // While the size holds, one read takes it all, and the byte more it asks
  // for tells that the file grew.
  try {
    parser->text.resize(static_cast<size_t>(sizeWhenOpened) + 2);
  } catch (const std::bad_alloc&) {
    return kIniErrorOutOfMemory;
  }
  const int32_t read = ReadRest(file, parser->text, 0);
  const int32_t parsed = ParseOwnText(*parser);
  return read < 0 ? read : parsed;
}

int32_t ParseIniText(tIniParser* parser, const char* text, size_t length) {
  if (parser == nullptr || (text == nullptr && length != 0)) return kIniErrorOpen;
  ClearTable(*parser);
  if (length > SIZE_MAX / 2) return kIniErrorOutOfMemory;
  try {
    parser->text.reserve(length + 1);
    parser->text.assign(text, text + length);
    parser->text.push_back('\0');
  } catch (const std::bad_alloc&) {
    parser->text.clear();
    return kIniErrorOutOfMemory;
  }
  return ParseOwnText(*parser);
}

int32_t FindIniKey(tIniParser* parser, const char* section, const char* key) {
  return Lookup(parser, section, key) != nullptr ? kIniFound : kIniNotFound;
}

int32_t GetIniValue(tIniParser* parser, const char* section, const char* key, const char** text) {
  if (text != nullptr) *text = nullptr;
  const tIniKey* found = Lookup(parser, section, key);
  if (found == nullptr) return kIniNotFound;
  if (text != nullptr) *text = found->value;
  return kIniFound;
}

int32_t GetIniI32(tIniParser* parser, const char* section, const char* key, int32_t* out) {
  const tIniKey* found = Lookup(parser, section, key);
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
  const tIniKey* found = Lookup(parser, section, key);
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
