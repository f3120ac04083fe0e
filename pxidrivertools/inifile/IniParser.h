// The INI text parser: turns one INI file into a table of sections and keys
// and answers raw lookups on it. Plain C style: heap records with explicit
// free functions and integer return codes; no exceptions, no status record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qxkavo/quarks/osFileOpen.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

// Return codes: 0 or positive is success (lookups: 1 found, 0 not found).
constexpr int32_t kIniFound = 1;
constexpr int32_t kIniNotFound = 0;
constexpr int32_t kIniErrorUnsupportedEncoding = -3;  // UTF-16 or UTF-32 byte-order mark
constexpr int32_t kIniErrorOutOfMemory = -12;
constexpr int32_t kIniErrorOpen = -5001;
constexpr int32_t kIniErrorRead = -5002;
constexpr int32_t kIniErrorNotI32 = -5021;
constexpr int32_t kIniErrorNotU32 = -5022;

struct tIniParser;

// An empty parser (names compared without regard to case); null when out of
// memory.
tIniParser* CreateIniParser();

// Frees every section, key, name and value and the parser itself; accepts null.
void FreeIniParser(tIniParser* parser);

// 0 (default): section and key names match without regard to ASCII case and
// surrounding blanks; 1: byte-exact. Set it before parsing.
void SetIniCaseSensitive(tIniParser* parser, uint32_t caseSensitive);

// Reads the whole file (binary, so CR and LF reach the parser) into the
// table, parsed in place; earlier content is discarded first. A parse that
// fails part-way (out of memory, a read error) keeps what was read so far,
// every value of it readable.
int32_t ParseIniFile(tIniParser* parser, const wchar_t* path);
// The same by a UTF-8 path, which the caller has found valid; with a folder
// opened from the path's first nameOffset bytes, the file is opened within
// it by the rest.
int32_t ParseIniFileUtf8(tIniParser* parser, const char* path, nQXKAVO000::tOsFolder folder = nQXKAVO000::kNoFolder,
                         size_t nameOffset = 0);

// The same for a file the caller opened and closes: read from its current
// position to its end, whatever its size is now. sizeWhenOpened is the size
// it had when it was opened; while that holds, one read takes it all.
int32_t ParseIniOpenFile(tIniParser* parser, nQXKAVO000::tOsFile file, uint64_t sizeWhenOpened);

// The same for text in memory: length bytes from text, which may hold NUL
// bytes and need not be terminated. -5001 for a null parser, or a null text
// with a non-zero length.
int32_t ParseIniText(tIniParser* parser, const char* text, size_t length);

// 1 when the key exists in the section, else 0.
int32_t FindIniKey(tIniParser* parser, const char* section, const char* key);

// 1 and the value with escapes resolved; 0 and null when the section or key
// does not exist. The text belongs to the parser and stays valid until the
// next parse or the free. Escapes are resolved during the parse and lookups
// write nothing, so any number of threads may read one parsed table at once.
int32_t GetIniValue(tIniParser* parser, const char* section, const char* key, const char** text);

// 1 and the number; 0 when missing or blank; -5021 / -5022 when the raw value
// is not a valid decimal number of that kind.
int32_t GetIniI32(tIniParser* parser, const char* section, const char* key, int32_t* out);
int32_t GetIniU32(tIniParser* parser, const char* section, const char* key, uint32_t* out);

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
