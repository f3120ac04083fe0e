// Reads one text value from the registry export the library reads on this
// system, as the library reads it, so that the monitor finds the folders the
// library looks in.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "tools/halvekmon/os/RegistryFile.h"

namespace halvekmon {
namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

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

// UTF-16LE bytes as UTF-8, decoded as the library decodes them: a lone
// surrogate becomes U+FFFD and an odd last byte is dropped. (iconv would
// refuse the whole file instead.)
std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  const size_t units = bytes.size() / 2;
  const auto unit = [&](size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  for (size_t i = 0; i < units; ++i) {
    const char32_t first = unit(i);
    if (first >= 0xD800 && first <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      AppendUtf8(0x10000 + ((first - 0xD800) << 10) + (unit(i + 1) - 0xDC00), out);
      ++i;
    } else {
      AppendUtf8(first >= 0xD800 && first <= 0xDFFF ? 0xFFFD : first, out);
    }
  }
  return out;
}

// The whole export as UTF-8 text, when the library would read it: a
// regular file no larger than it reads.
std::optional<std::string> ReadExportText(const std::string& path) {
  std::error_code error;
  if (std::filesystem::status(path, error).type() != std::filesystem::file_type::regular) return std::nullopt;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kLargestFileTheLibraryReads) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF && static_cast<unsigned char>(raw[1]) == 0xFE) {
    return Utf16LeToUtf8(std::string_view(raw).substr(2));
  }
  if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
  return raw;
}

// A quoted name or text at the start of rest, with \\ and \" resolved; rest
// is left after the closing quote. False when the quote is not closed.
bool ParseQuoted(std::string_view& rest, std::string& out) {
  rest.remove_prefix(1);
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '"') {
      rest.remove_prefix(i + 1);
      return true;
    }
    if (rest[i] == '\\' && i + 1 < rest.size() && (rest[i + 1] == '\\' || rest[i + 1] == '"')) ++i;
    out += rest[i];
  }
  return false;
}

// The key path of a section's name below HKEY_LOCAL_MACHINE, folded and
// without trailing backslashes; nothing for another root.
std::optional<std::string> MachineKeyPath(std::string_view name) {
  const size_t separator = name.find('\\');
  const std::string root = Folded(name.substr(0, separator));
  if (root != "hkey_local_machine" && root != "hklm") return std::nullopt;
  std::string_view rest = separator == std::string_view::npos ? std::string_view() : name.substr(separator + 1);
  while (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  return Folded(rest);
}

bool IsAtOrBelow(const std::string& key, const std::string& ancestor) {
  return key.compare(0, ancestor.size(), ancestor) == 0 && (key.size() == ancestor.size() || key[ancestor.size()] == '\\');
}

}  // namespace

std::optional<std::string> RegistryExportText(const std::string& path, const std::string& key,
                                              const std::string& value) {
  const std::optional<std::string> text = ReadExportText(path);
  if (!text) return std::nullopt;
  const std::string target = Folded(key);
  const std::string wanted = Folded(value);
  std::optional<std::string> found;
  bool inKey = false;
  bool firstLine = true;
  std::string_view lines(*text);
  while (!lines.empty()) {
    const size_t end = std::min(lines.find('\n'), lines.size());
    std::string_view line = lines.substr(0, end);
    lines.remove_prefix(std::min(end + 1, lines.size()));
    while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
    if (firstLine) {
      if (line != kRegistryExportVersion5 && line != kRegistryExportVersion4) return std::nullopt;
      firstLine = false;
      continue;
    }
    std::string_view rest = TrimLeft(line);
    if (rest.empty()) continue;
    if (rest.front() == '[') {
      inKey = false;
      const size_t close = rest.rfind(']');
      if (close == std::string_view::npos) continue;
      std::string_view name = rest.substr(1, close - 1);
      const bool deletion = !name.empty() && name.front() == '-';
      if (deletion) name.remove_prefix(1);
      const std::optional<std::string> section = MachineKeyPath(name);
      if (!section) continue;
      if (!deletion) {
        inKey = *section == target;
      } else if (!section->empty() && IsAtOrBelow(target, *section)) {
        found.reset();
      }
      continue;
    }
    std::string name;
    if (!inKey || rest.front() != '"' || !ParseQuoted(rest, name) || Folded(name) != wanted) continue;
    rest = TrimLeft(rest);
    if (rest.empty() || rest.front() != '=') continue;
    rest = TrimLeft(rest.substr(1));
    std::string data;
    if (!rest.empty() && rest.front() == '"') {
      if (!ParseQuoted(rest, data)) continue;
      rest = TrimLeft(rest);
      if (!rest.empty() && rest.front() != ';') continue;
      found = data;
    } else if (!rest.empty() && (rest.front() == '-' || Folded(rest.substr(0, 3)) == "hex" ||
                                 Folded(rest.substr(0, 6)) == "dword:")) {
      // A deletion, or a value of another type (a text written as hex
      // bytes is not followed): no text of that name.
      found.reset();
    }
  }
  return found;
}

}  // namespace halvekmon
