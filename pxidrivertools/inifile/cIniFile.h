// The INI file object through which the rest of the system reads an INI file:
// owns one parser, loads a file by narrow (UTF-8) or wide path and offers
// typed readers that report every problem through the status record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "pxidrivertools/StatusChainedAllocators.h"
#include "qxkavo/quarks/osFileOpen.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

struct tIniParser;

// Load flags. Bit 0 is kept for the records that ask for it and has no effect
// on reading; bit 1 makes section and key names case-sensitive.
constexpr uint32_t kIniLoadOption0 = 0x1;
constexpr uint32_t kIniLoadCaseSensitive = 0x2;

class cIniFile {
 public:
  cIniFile() = default;
  virtual ~cIniFile();
  cIniFile(const cIniFile&) = delete;
  cIniFile& operator=(const cIniFile&) = delete;

  // QXHALVEK_ERROR_INI_EMPTY_PATH for a null or empty path,
  // QXHALVEK_ERROR_INI_PARSER_CREATE when the parser cannot be created,
  // QXHALVEK_ERROR_FILE_UNREADABLE when the file cannot be opened, read or
  // parsed, for lack of memory too (the parser stays attached with whatever
  // was read), QXHALVEK_ERROR_OUT_OF_MEMORY when the path cannot be copied.
  virtual void Load(const char* path, uint32_t flags, tStatus& status);
  // Converts the path to UTF-8 and calls the narrow Load through the virtual
  // table, so a derived record's narrow Load runs.
  virtual void Load(const wchar_t* path, uint32_t flags, tStatus& status);

  // Load for a file of a folder held open: folder was opened from path's
  // first nameOffset bytes (see OsOpenFolder), and the file is opened within
  // it. The path is taken over; codes and result are those of Load.
  void LoadInFolder(nQXKAVO000::tOsFolder folder, std::string&& path, size_t nameOffset, uint32_t flags,
                    tStatus& status);

  // Loads INI text from memory (length bytes, NUL bytes allowed) by the rules
  // of a file; the codes are those of Load, and the paths become empty.
  void LoadText(const char* text, size_t length, uint32_t flags, tStatus& status);

  // Every reader records -313317 when no file is loaded and leaves its output
  // untouched on failure (list readers keep the items appended before).
  bool HasKey(const char* section, const char* key, tStatus& status) const;
  // QXHALVEK_ERROR_INI_KEY_MISSING missing; QXHALVEK_ERROR_BAD_VALUE when
  // the lookup fails (for lack of memory too); QXHALVEK_ERROR_OUT_OF_MEMORY
  // when the result cannot be copied.
  void GetString(const char* section, const char* key, std::string& out, tStatus& status) const;
  // Hexadecimal as "%x" reads it; -313323 when not of that form.
  void GetHex(const char* section, const char* key, uint32_t* out, tStatus& status) const;
  // Decimal numbers on the raw value; -313322 missing or blank, -313320 not a
  // number of the kind.
  void GetInt(const char* section, const char* key, int32_t* out, tStatus& status) const;
  void GetUInt(const char* section, const char* key, uint32_t* out, tStatus& status) const;
  // Comma-separated decimal numbers appended to out; -313323 at the first item
  // that is not a number.
  void GetIntList(const char* section, const char* key, std::list<int32_t>& out, tStatus& status) const;
  // Comma-separated texts appended to out as they stand.
  void GetStringList(const char* section, const char* key, std::list<std::string>& out, tStatus& status) const;

  bool IsLoaded() const { return parser_ != nullptr; }
  // Whether the last load failed for lack of memory. Its code is the same as
  // for a file that cannot be read at all; a caller that would try such a
  // file again later, rather than give up on it, asks here.
  bool LoadRanOutOfMemory() const { return loadRanOutOfMemory_; }
  const std::string& GetPath() const { return path_; }
  // The path as wide text; empty when none converts.
  std::wstring GetWidePath() const;
  uint32_t GetLoadFlags() const { return loadFlags_; }

 private:
  void Unload();
  void LoadPath(nQXKAVO000::tOsFolder folder, size_t nameOffset, uint32_t flags, tStatus& status);
  bool AttachParser(uint32_t flags, tStatus& status);
  void RecordParseResult(int32_t parsed, tStatus& status);
  bool CheckLoaded(tStatus& status) const;

  std::string path_;
  tIniParser* parser_ = nullptr;
  uint32_t loadFlags_ = 0;
  bool loadRanOutOfMemory_ = false;
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
