#include "pxidrivertools/inifile/cIniFile.h"

#include <utility>

#include "pxidrivertools/StringUtil.h"
#include "pxidrivertools/inifile/IniParser.h"
#include "qxhalvek.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {
constexpr char kThisSourceFile[] = "pxidrivertools\\inifile\\cIniFile";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// As sscanf(text, "%x", out) == 1: leading white space, an optional sign and
// "0x" prefix, then hexadecimal digits up to the first other character. A
// number that does not fit 32 bits is refused rather than cut.
bool ScanHex(const char* text, uint32_t* out) {
  const char* p = text;
  while (IsSpace(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigitValue(p[2]) >= 0) p += 2;
  if (HexDigitValue(*p) < 0) return false;
  uint64_t value = 0;
  for (; HexDigitValue(*p) >= 0; ++p) {
    value = value * 16 + static_cast<uint64_t>(HexDigitValue(*p));
    if (value > 0xFFFFFFFFull) return false;
  }
  const auto magnitude = static_cast<uint32_t>(value);
  *out = negative ? 0u - magnitude : magnitude;
  return true;
}

// As sscanf(text, "%d", out) == 1: leading white space, an optional sign,
// decimal digits up to the first other character. A number outside the
// signed 32-bit range is refused rather than cut.
bool ScanDecimal(const char* text, int32_t* out) {
  const char* p = text;
  while (IsSpace(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (*p < '0' || *p > '9') return false;
  const int64_t limit = negative ? 2147483648ll : 2147483647ll;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > limit) return false;
  }
  *out = static_cast<int32_t>(negative ? -value : value);
  return true;
}

// Cuts text at every comma, left to right: no item after a final comma, no
// item at all for an empty text. Stops when take returns false.
template <typename tTake>
void ForEachItem(const std::string& text, tTake take) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t comma = text.find(',', start);
    const size_t end = comma == std::string::npos ? text.size() : comma;
    if (!take(text.substr(start, end - start))) return;
    if (comma == std::string::npos) return;
    start = comma + 1;
  }
}
}  // namespace

cIniFile::~cIniFile() { Unload(); }

void cIniFile::Unload() {
  FreeIniParser(parser_);
  parser_ = nullptr;
  loadRanOutOfMemory_ = false;
}

void cIniFile::Load(const char* path, uint32_t flags, tStatus& status) {
  if (HoldsError(status)) return;
  if (path == nullptr || *path == '\0') {
    QX_RECORD(status, QXHALVEK_ERROR_INI_EMPTY_PATH);
    return;
  }
  Unload();
  try {
    path_.assign(path);
  } catch (...) {
    loadRanOutOfMemory_ = true;
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    return;
  }
  LoadPath(nQXKAVO000::kNoFolder, 0, flags, status);
}

void cIniFile::LoadInFolder(nQXKAVO000::tOsFolder folder, std::string&& path, size_t nameOffset, uint32_t flags,
                            tStatus& status) {
  if (HoldsError(status)) return;
  if (path.empty()) {
    QX_RECORD(status, QXHALVEK_ERROR_INI_EMPTY_PATH);
    return;
  }
  Unload();
  path_ = std::move(path);
  LoadPath(folder, nameOffset, flags, status);
}

// Loads the file at path_ (opened within folder by the part from nameOffset
// on, unless folder is kNoFolder).
void cIniFile::LoadPath(nQXKAVO000::tOsFolder folder, size_t nameOffset, uint32_t flags, tStatus& status) {
  if (!AttachParser(flags, status)) return;
  CheckConvertibleToWide(path_.c_str(), kCodePageUtf8, status);
  if (HoldsError(status)) return;
  RecordParseResult(ParseIniFileUtf8(parser_, path_.c_str(), folder, nameOffset), status);
}

// Any negative result is QXHALVEK_ERROR_FILE_UNREADABLE, running out of memory
// included.
void cIniFile::RecordParseResult(int32_t parsed, tStatus& status) {
  if (parsed >= 0) return;
  loadRanOutOfMemory_ = parsed == kIniErrorOutOfMemory;
  QX_RECORD(status, QXHALVEK_ERROR_FILE_UNREADABLE);
}

bool cIniFile::AttachParser(uint32_t flags, tStatus& status) {
  parser_ = CreateIniParser();
  if (parser_ == nullptr) {  // the parser fails to come only for lack of memory
    loadRanOutOfMemory_ = true;
    QX_RECORD(status, QXHALVEK_ERROR_INI_PARSER_CREATE);
    return false;
  }
  loadFlags_ = flags;
  if ((flags & kIniLoadCaseSensitive) != 0) SetIniCaseSensitive(parser_, 1);
  return true;
}

void cIniFile::LoadText(const char* text, size_t length, uint32_t flags, tStatus& status) {
  if (HoldsError(status)) return;
  Unload();
  path_.clear();
  if (!AttachParser(flags, status)) return;
  RecordParseResult(ParseIniText(parser_, text, length), status);
}

void cIniFile::Load(const wchar_t* path, uint32_t flags, tStatus& status) {
  if (HoldsError(status)) return;
  if (path == nullptr || *path == L'\0') {
    QX_RECORD(status, QXHALVEK_ERROR_INI_EMPTY_PATH);
    return;
  }
  std::string narrowPath;
  ToNarrow(path, narrowPath, status);
  if (HoldsError(status)) return;
  Load(narrowPath.c_str(), flags, status);
}

// Made when asked: no reader of the file needs it, and a path that loaded
// converts.
std::wstring cIniFile::GetWidePath() const {
  std::wstring wide;
  tStatus status = FreshStatus();
  ToWide(path_.c_str(), wide, kCodePageUtf8, status);
  return wide;
}

bool cIniFile::CheckLoaded(tStatus& status) const {
  if (parser_ != nullptr) return true;
  QX_RECORD(status, QXHALVEK_ERROR_INI_NOT_LOADED);
  return false;
}

bool cIniFile::HasKey(const char* section, const char* key, tStatus& status) const {
  if (HoldsError(status) || !CheckLoaded(status)) return false;
  return FindIniKey(parser_, section, key) == kIniFound;
}

void cIniFile::GetString(const char* section, const char* key, std::string& out, tStatus& status) const {
  if (HoldsError(status) || !CheckLoaded(status)) return;
  const char* text = nullptr;
  const int32_t result = GetIniValue(parser_, section, key, &text);
  if (result < 0) {
    QX_RECORD(status, QXHALVEK_ERROR_BAD_VALUE);
  } else if (result == kIniNotFound) {
    QX_RECORD(status, QXHALVEK_ERROR_INI_KEY_MISSING);
  } else {
    try {
      out.assign(text);
    } catch (...) {
      QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    }
  }
}

void cIniFile::GetHex(const char* section, const char* key, uint32_t* out, tStatus& status) const {
  if (HoldsError(status)) return;
  std::string text;
  GetString(section, key, text, status);
  if (HoldsError(status)) return;
  uint32_t value = 0;
  if (!ScanHex(text.c_str(), &value)) {
    QX_RECORD(status, QXHALVEK_ERROR_INI_BAD_FORM);
    return;
  }
  if (out != nullptr) *out = value;
}

void cIniFile::GetInt(const char* section, const char* key, int32_t* out, tStatus& status) const {
  if (HoldsError(status) || !CheckLoaded(status)) return;
  int32_t value = 0;
  const int32_t result = GetIniI32(parser_, section, key, &value);
  if (result < 0) {
    QX_RECORD(status, QXHALVEK_ERROR_BAD_VALUE);
  } else if (result == kIniNotFound) {
    QX_RECORD(status, QXHALVEK_ERROR_INI_KEY_MISSING);
  } else if (out != nullptr) {
    *out = value;
  }
}

void cIniFile::GetUInt(const char* section, const char* key, uint32_t* out, tStatus& status) const {
  if (HoldsError(status) || !CheckLoaded(status)) return;
  uint32_t value = 0;
  const int32_t result = GetIniU32(parser_, section, key, &value);
  if (result < 0) {
    QX_RECORD(status, QXHALVEK_ERROR_BAD_VALUE);
  } else if (result == kIniNotFound) {
    QX_RECORD(status, QXHALVEK_ERROR_INI_KEY_MISSING);
  } else if (out != nullptr) {
    *out = value;
  }
}

void cIniFile::GetIntList(const char* section, const char* key, std::list<int32_t>& out, tStatus& status) const {
  if (HoldsError(status)) return;
  std::string text;
  GetString(section, key, text, status);
  if (HoldsError(status)) return;
  try {
    ForEachItem(text, [&](const std::string& item) {
      int32_t value = 0;
      if (!ScanDecimal(item.c_str(), &value)) {
        QX_RECORD(status, QXHALVEK_ERROR_INI_BAD_FORM);
        return false;
      }
      out.push_back(value);
      return true;
    });
  } catch (...) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

void cIniFile::GetStringList(const char* section, const char* key, std::list<std::string>& out,
                             tStatus& status) const {
  if (HoldsError(status)) return;
  std::string text;
  GetString(section, key, text, status);
  if (HoldsError(status)) return;
  try {
    ForEachItem(text, [&](const std::string& item) {
      out.push_back(item);
      return true;
    });
  } catch (...) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
