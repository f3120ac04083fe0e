// HKEY_LOCAL_MACHINE as a registry file in regedit's export format. Every key
// open reads the file again and keeps the values of the one key it opens, so
// a test or an administrator may change the file while a client runs.
#include "qxkavo/quarks/osRegistry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qxkavo/quarks/osFileOpen.h"
#include "qxkavo/quarks/osSystem.h"
#include "qxkavo/quarks/posix/regularFile.h"

namespace nQXHALVEK100 {
namespace nQXKAVO000 {
namespace {

static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 on POSIX");

constexpr char kDefaultRegistryFile[] = "/etc/qxhalvek/registry.reg";
constexpr char32_t kReplacementCharacter = 0xFFFD;

// One value as the file defines it. Text types (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ) keep their characters, terminator included, so that the
// narrow and the wide query can each encode them; other types keep bytes.
struct tValue {
  std::string name;
  uint32_t type = kRegNone;
  bool isText = false;
  std::u32string text;
  std::string bytes;
};

// What an open key handle holds: the values of its key at the time of the
// open.
struct tOpenKey {
  std::vector<tValue> values;
};

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualFolded(text.substr(0, prefix.size()), prefix);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Nothing but blanks or a comment follows.
bool IsLineEnd(std::string_view rest) {
  rest = TrimLeft(rest);
  return rest.empty() || rest.front() == ';';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ---- Text encodings -------------------------------------------------------

void AppendUtf8(char32_t value, std::string& out) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (value >> 18));
    out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

// Decodes UTF-8; an invalid sequence becomes one replacement character per
// byte, so any input decodes.
std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t value = lead;
    char32_t minimum = 0;
    if (lead >= 0xF0 && lead < 0xF8) {
      extra = 3, value = lead & 0x07, minimum = 0x10000;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      extra = 2, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xC0 && lead < 0xE0) {
      extra = 1, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0x80) {
      extra = -1;
    }
    bool valid = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) valid = false;
      value = (value << 6) | (next & 0x3F);
    }
    if (valid && (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))) valid = false;
    if (valid) {
      out += value;
      i += static_cast<size_t>(extra) + 1;
    } else {
      out += kReplacementCharacter;
      ++i;
    }
  }
  return out;
}

// Decodes UTF-16LE bytes; an odd last byte is dropped and a lone surrogate
// becomes a replacement character.
std::u32string DecodeUtf16(std::string_view bytes) {
  std::u32string out;
  const size_t units = bytes.size() / 2;
  auto unit = [&](size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  for (size_t i = 0; i < units; ++i) {
    const char32_t first = unit(i);
    if (first >= 0xD800 && first <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      out += 0x10000 + ((first - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (first >= 0xD800 && first <= 0xDFFF) {
      out += kReplacementCharacter;
    } else {
      out += first;
    }
  }
  return out;
}

std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(c, out);
  return out;
}

std::string EncodeWide(const std::u32string& text) {
  std::string out(text.size() * sizeof(wchar_t), '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    const auto unit = static_cast<wchar_t>(text[i]);
    std::memcpy(&out[i * sizeof(wchar_t)], &unit, sizeof unit);
  }
  return out;
}

// ---- The registry file -----------------------------------------------------

const char* RegistryFileName() {
  const char* name = std::getenv("QXHALVEK_REGISTRY");
  return (name != nullptr && name[0] != '\0') ? name : kDefaultRegistryFile;
}

// Closes a descriptor at the end of its scope.
struct tOpenDescriptor {
  ~tOpenDescriptor() { close(value); }
  int value;
};

// The whole file as it is now, read to its end: false when it cannot be
// read. Only a regular file opens (a FIFO or a device put in its place is
// refused at once), and one that grows past kOsLargestReadableFile while it
// is read is refused as well.
bool ReadRegistryFile(std::string& raw) {
  bool outOfMemory = false;
  const int descriptor = OpenRegularFileForReading(AT_FDCWD, RegistryFileName(), &outOfMemory);
  if (descriptor < 0) {
    if (outOfMemory) throw std::bad_alloc();
    return false;
  }
  const tOpenDescriptor file{descriptor};
  char chunk[65536];
  for (;;) {
    const int64_t got = OsReadFile(file.value, chunk, sizeof chunk);
    if (got < 0) return false;
    if (got == 0) return true;
    raw.append(chunk, static_cast<size_t>(got));
    if (raw.size() > kOsLargestReadableFile) return false;
  }
}

// The whole file as UTF-8; false when it cannot be read (an empty registry).
// Running out of memory throws std::bad_alloc, also when the file cannot be
// opened for lack of it.
bool ReadRegistryText(std::string& text) {
  std::string raw;
  if (!ReadRegistryFile(raw)) return false;
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF && static_cast<unsigned char>(raw[1]) == 0xFE) {
    text = EncodeUtf8(DecodeUtf16(std::string_view(raw).substr(2)));
  } else if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text = raw.substr(3);
  } else {
    text = std::move(raw);
  }
  return true;
}

// The physical lines of the file, without their line ends.
class tLineReader {
 public:
  explicit tLineReader(std::string_view text) : text_(text) {}

  bool Next(std::string_view& line) {
    if (position_ >= text_.size()) return false;
    size_t end = text_.find('\n', position_);
    if (end == std::string_view::npos) end = text_.size();
    line = TrimRight(text_.substr(position_, end - position_));
    position_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  size_t position_ = 0;
};

// A quoted name or text at the start of rest, with \\ and \" resolved; rest
// is left after the closing quote. False when the quote is not closed.
bool ParseQuoted(std::string_view& rest, std::string& out) {
  rest.remove_prefix(1);
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '"') {
      rest.remove_prefix(i + 1);
      return true;
    }
    if (c == '\\' && i + 1 < rest.size() && (rest[i + 1] == '\\' || rest[i + 1] == '"')) ++i;
    out += rest[i];
  }
  return false;
}

// A list of hexadecimal bytes, "01,02,\" continued on the following lines.
bool ParseHexBytes(std::string_view rest, tLineReader& lines, std::string& bytes) {
  for (;;) {
    rest = TrimLeft(rest);
    if (rest.empty() || rest.front() == ';') return true;
    if (rest.front() == '\\') {
      if (!IsLineEnd(rest.substr(1))) return false;
      if (!lines.Next(rest)) return true;
      continue;
    }
    int value = HexDigit(rest.front());
    if (value < 0) return false;
    rest.remove_prefix(1);
    if (!rest.empty() && HexDigit(rest.front()) >= 0) {
      value = value * 16 + HexDigit(rest.front());
      rest.remove_prefix(1);
    }
    bytes += static_cast<char>(value);
    rest = TrimLeft(rest);
    if (!rest.empty() && rest.front() == ',') {
      rest.remove_prefix(1);
    } else if (!rest.empty() && rest.front() != '\\' && rest.front() != ';') {
      return false;
    }
  }
}

// Up to eight hexadecimal digits; false for none or more.
bool ParseHexNumber(std::string_view& rest, uint32_t& value) {
  size_t digits = 0;
  value = 0;
  while (digits < rest.size() && HexDigit(rest[digits]) >= 0) {
    if (digits == 8) return false;
    value = value * 16 + static_cast<uint32_t>(HexDigit(rest[digits]));
    ++digits;
  }
  rest.remove_prefix(digits);
  return digits > 0;
}

// Hexadecimal data of a text type is the text itself: UTF-16LE in a version 5
// file, 8-bit text in a REGEDIT4 file. A missing terminator is added.
void StoreHexText(bool unicodeFile, tValue& value) {
  value.isText = true;
  value.text = unicodeFile ? DecodeUtf16(value.bytes) : DecodeUtf8(value.bytes);
  if (value.text.empty() || value.text.back() != U'\0') value.text += U'\0';
  value.bytes.clear();
}

enum class tValueLine { kBad, kSet, kDelete };

// Parses `"name"=data` or `@=data`, reading continuation lines from lines.
tValueLine ParseValueLine(std::string_view rest, tLineReader& lines, bool unicodeFile, tValue& value) {
  if (rest.front() == '@') {
    rest.remove_prefix(1);
  } else if (!ParseQuoted(rest, value.name)) {
    return tValueLine::kBad;
  }
  rest = TrimLeft(rest);
  if (rest.empty() || rest.front() != '=') return tValueLine::kBad;
  rest = TrimLeft(rest.substr(1));
  if (rest.empty()) return tValueLine::kBad;
  if (rest.front() == '"') {
    std::string text;
    if (!ParseQuoted(rest, text) || !IsLineEnd(rest)) return tValueLine::kBad;
    value.type = kRegSz;
    value.isText = true;
    value.text = DecodeUtf8(text);
    value.text += U'\0';
    return tValueLine::kSet;
  }
  if (rest.front() == '-') return IsLineEnd(rest.substr(1)) ? tValueLine::kDelete : tValueLine::kBad;
  if (StartsWithFolded(rest, "dword:")) {
    rest.remove_prefix(6);
    uint32_t number = 0;
    if (!ParseHexNumber(rest, number) || !IsLineEnd(rest)) return tValueLine::kBad;
    value.type = kRegDword;
    for (int i = 0; i < 4; ++i) value.bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
    return tValueLine::kSet;
  }
  if (StartsWithFolded(rest, "hex:")) {
    value.type = kRegBinary;
    rest.remove_prefix(4);
  } else if (StartsWithFolded(rest, "hex(")) {
    rest.remove_prefix(4);
    if (!ParseHexNumber(rest, value.type) || rest.size() < 2 || rest.substr(0, 2) != "):") return tValueLine::kBad;
    rest.remove_prefix(2);
  } else {
    return tValueLine::kBad;
  }
  if (!ParseHexBytes(rest, lines, value.bytes)) return tValueLine::kBad;
  if (value.type == kRegSz || value.type == kRegExpandSz || value.type == kRegMultiSz) StoreHexText(unicodeFile, value);
  return tValueLine::kSet;
}

// The key path of a section line below HKEY_LOCAL_MACHINE, folded, without
// trailing backslashes; false for other roots.
bool MachineKeyPath(std::string_view name, std::string& path) {
  const size_t separator = name.find('\\');
  const std::string_view root = name.substr(0, separator);
  if (!EqualFolded(root, "HKEY_LOCAL_MACHINE") && !EqualFolded(root, "HKLM")) return false;
  std::string_view rest = separator == std::string_view::npos ? std::string_view() : name.substr(separator + 1);
  while (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  path = Folded(rest);
  return true;
}

// key lies at or below ancestor.
bool IsAtOrBelow(const std::string& key, const std::string& ancestor) {
  if (ancestor.empty()) return true;
  return key.size() >= ancestor.size() && key.compare(0, ancestor.size(), ancestor) == 0 &&
         (key.size() == ancestor.size() || key[ancestor.size()] == '\\');
}

void SetValue(std::vector<tValue>& values, tValue&& value) {
  for (tValue& existing : values) {
    if (EqualFolded(existing.name, value.name)) {
      existing = std::move(value);
      return;
    }
  }
  values.push_back(std::move(value));
}

void DeleteValue(std::vector<tValue>& values, const std::string& name) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (EqualFolded(values[i].name, name)) {
      values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// Walks the file and collects the values of the key at target (folded).
// The key exists when a section names it or a key below it, unless a later
// deletion line removes it again. A file with an unknown first line is an
// empty registry; lines that do not parse are skipped.
bool CollectKey(const std::string& text, const std::string& target, std::vector<tValue>& values) {
  tLineReader lines(text);
  std::string_view line;
  if (!lines.Next(line)) return target.empty();
  bool unicodeFile = false;
  if (line == "Windows Registry Editor Version 5.00") {
    unicodeFile = true;
  } else if (line != "REGEDIT4") {
    return target.empty();
  }
  bool exists = target.empty();
  bool inTarget = false;
  while (lines.Next(line)) {
    std::string_view rest = TrimLeft(line);
    if (rest.empty() || rest.front() == ';') continue;
    if (rest.front() == '[') {
      inTarget = false;
      const size_t close = rest.rfind(']');
      if (close == std::string_view::npos) continue;
      std::string_view name = rest.substr(1, close - 1);
      const bool deletion = !name.empty() && name.front() == '-';
      if (deletion) name.remove_prefix(1);
      std::string path;
      if (!MachineKeyPath(name, path)) continue;
      if (deletion) {
        if (!path.empty() && IsAtOrBelow(target, path)) {
          exists = target.empty();
          values.clear();
        }
      } else if (IsAtOrBelow(path, target)) {
        exists = true;
        inTarget = path == target;
      }
      continue;
    }
    if (rest.front() != '"' && rest.front() != '@') continue;
    tValue value;
    const tValueLine parsed = ParseValueLine(rest, lines, unicodeFile, value);
    if (!inTarget || parsed == tValueLine::kBad) continue;
    if (parsed == tValueLine::kSet) {
      SetValue(values, std::move(value));
    } else {
      DeleteValue(values, value.name);
    }
  }
  return exists;
}

// The path as the file is searched for it: folded, without trailing
// backslashes, and in the 32-bit view under SOFTWARE\WOW6432Node\.
bool TargetPath(const char* path, uint32_t access, std::string& target) {
  std::string_view rest = path != nullptr ? path : "";
  while (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  target = Folded(rest);
  if (target.find("\\\\") != std::string::npos || (!target.empty() && target.front() == '\\')) return false;
  if ((access & kKeyWow64_32Key) != 0 && StartsWithFolded(target, "software\\") &&
      !IsAtOrBelow(target, "software\\wow6432node")) {
    target.insert(9, "wow6432node\\");
  }
  return true;
}

bool WideToUtf8(const wchar_t* text, std::string& out) {
  if (text == nullptr) return true;
  uint32_t error = 0;
  const int needed = OsWideToUtf8(text, nullptr, 0, &error);
  if (needed <= 0) return false;
  out.assign(static_cast<size_t>(needed), '\0');
  if (OsWideToUtf8(text, &out[0], needed, &error) <= 0) return false;
  out.resize(static_cast<size_t>(needed) - 1);
  return true;
}

uint32_t QueryValue(tOsKey key, const std::string& name, bool wide, uint32_t* type, void* data, uint32_t* size) {
  if (key == nullptr) return kOsErrorInvalidHandle;
  if (data != nullptr && size == nullptr) return kOsErrorInvalidParameter;
  const tValue* found = nullptr;
  for (const tValue& value : static_cast<tOpenKey*>(key)->values) {
    if (EqualFolded(value.name, name)) found = &value;
  }
  if (found == nullptr) return kOsErrorFileNotFound;
  const std::string payload = !found->isText ? found->bytes : wide ? EncodeWide(found->text) : EncodeUtf8(found->text);
  if (payload.size() > UINT32_MAX) return kOsErrorNotEnoughMemory;
  const auto needed = static_cast<uint32_t>(payload.size());
  if (type != nullptr) *type = found->type;
  if (data != nullptr && *size < needed) {
    *size = needed;
    return kOsErrorMoreData;
  }
  if (data != nullptr) std::memcpy(data, payload.data(), needed);
  if (size != nullptr) *size = needed;
  return kOsErrorSuccess;
}

}  // namespace

uint32_t OsOpenMachineKey(const char* path, uint32_t access, tOsKey* key) {
  if (key == nullptr) return kOsErrorInvalidParameter;
  try {
    std::string target;
    if (!TargetPath(path, access, target)) return kOsErrorFileNotFound;
    std::string text;
    if (!ReadRegistryText(text)) text.clear();
    auto opened = std::make_unique<tOpenKey>();
    if (!CollectKey(text, target, opened->values)) return kOsErrorFileNotFound;
    *key = opened.release();
    return kOsErrorSuccess;
  } catch (...) {
    return kOsErrorNotEnoughMemory;
  }
}

uint32_t OsOpenMachineKey(const wchar_t* path, uint32_t access, tOsKey* key) {
  try {
    std::string narrow;
    if (!WideToUtf8(path, narrow)) return kOsErrorFileNotFound;
    return OsOpenMachineKey(narrow.c_str(), access, key);
  } catch (...) {
    return kOsErrorNotEnoughMemory;
  }
}

uint32_t OsQueryValue(tOsKey key, const char* name, uint32_t* type, void* data, uint32_t* size) {
  try {
    return QueryValue(key, name != nullptr ? name : "", false, type, data, size);
  } catch (...) {
    return kOsErrorNotEnoughMemory;
  }
}

uint32_t OsQueryValue(tOsKey key, const wchar_t* name, uint32_t* type, void* data, uint32_t* size) {
  try {
    std::string narrow;
    if (!WideToUtf8(name, narrow)) return kOsErrorFileNotFound;
    return QueryValue(key, narrow, true, type, data, size);
  } catch (...) {
    return kOsErrorNotEnoughMemory;
  }
}

void OsCloseKey(tOsKey key) { delete static_cast<tOpenKey*>(key); }

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
