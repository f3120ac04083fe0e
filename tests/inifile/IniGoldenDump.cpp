/*
 * Records what the INI parser answers for a text as lines that can be compared, and reads such
 * records back. EntryLines writes a name, the text or its length and hash, and one ModeBlock for
 * each case mode. ModeBlock parses with a fresh parser, takes the names to ask for from
 * LookupPairs, which scans the raw text without the parser, and has LookupLines ask for them.
 * ReadGoldenFile rebuilds the blocks in the very form ModeBlock returns, so a change to the
 * written form must be made on both sides.
 */
#include "tests/inifile/IniGoldenDump.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <set>

namespace qxtest {
namespace {

using namespace nQXHALVEK100::nQxPxiDriverTools_1_0;

// Values longer than this are written as their length and hash.
constexpr size_t kLongestWrittenValue = 64;
// A text with at most this many name pairs has every section paired with
// every key.
constexpr size_t kMostCrossedPairs = 2048;
// Put into the output variables before a call, so that a call that wrote nothing can be told from
// one that wrote a number. A stored number equal to the marker would pass for unwritten.
constexpr int32_t kUntouchedI32 = 0x7A7A7A7A;
constexpr uint32_t kUntouchedU32 = 0x7B7B7B7Bu;
// Recognised by its address and not its characters, so a value that happens to read "untouched" is
// still recorded as a value.
const char kUntouchedText[] = "untouched";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string Trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  // For a text of blanks alone begin has reached end, and the result is empty.
  return text.substr(begin, end - begin);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Hex64(uint64_t value) {
  // Sixteen digits and the closing NUL.
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

// The lines of a text as the names are taken from them: cut at CR, LF and NUL.
std::vector<std::string> Lines(const std::string& text) {
  // Starting with one empty line keeps back() valid from the first character. CR LF cuts twice and
  // leaves an empty line between, which yields no names.
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\0') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

// The vector keeps the order of first appearance, which fixes the order of the dump's lines; the
// set only answers whether a name is new.
void AddOnce(std::vector<std::string>& names, std::set<std::string>& seen, const std::string& name) {
  if (seen.insert(name).second) names.push_back(name);
}

// The same name in swapped letter case between blanks: a lookup that
// compares names in any case finds what the plain name finds.
std::string Variant(const std::string& name) {
  // "Port" becomes a blank, "pORT" and a tab. Only ASCII letters are swapped; other bytes stay as
  // they are.
  std::string swapped = " ";
  for (char c : name) {
    if (c >= 'a' && c <= 'z') {
      swapped += static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      swapped += static_cast<char>(c - 'A' + 'a');
    } else {
      swapped += c;
    }
  }
  return swapped + "\t";
}

// find, value, i32 and u32 results of one pair, tab-separated.
std::string Results(tIniParser* parser, const std::string& section, const std::string& key) {
  std::string out = std::to_string(FindIniKey(parser, section.c_str(), key.c_str()));
  const char* text = kUntouchedText;
  out += "\t" + std::to_string(GetIniValue(parser, section.c_str(), key.c_str(), &text));
  // Three outcomes are kept apart: "^" when the pointer was not written, nothing when it was set
  // to null, and an opening quote with the escaped value otherwise. The quote is never closed, as
  // the next tab ends the field; an empty value is thus a lone quote.
  if (text == kUntouchedText) {
    out += "^";
  } else if (text != nullptr) {
    const std::string value(text);
    out += value.size() > kLongestWrittenValue ? "#" + std::to_string(value.size()) + ":" + Hex64(Fnv1a(value))
                                               : "\"" + Escaped(value);
  }
  int32_t i32 = kUntouchedI32;
  out += "\t" + std::to_string(GetIniI32(parser, section.c_str(), key.c_str(), &i32));
  if (i32 != kUntouchedI32) out += "=" + std::to_string(i32);
  uint32_t u32 = kUntouchedU32;
  out += "\t" + std::to_string(GetIniU32(parser, section.c_str(), key.c_str(), &u32));
  if (u32 != kUntouchedU32) out += "=" + std::to_string(u32);
  return out;
}

// What Results gives when all four calls return 0, the text pointer was set to null and neither
// number was written. A "^" or "=" anywhere makes the result differ, and the pair is then
// recorded.
const char kNothingFound[] = "0\t0\t0\t0";

}  // namespace

// The result holds no raw tab or line end, so it fits into one tab-separated field. Hex escapes
// always have two digits, so byte 0x01 followed by "A" gives \x01A and reads back unambiguously.
std::string Escaped(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

// The inverse of Escaped. On false, bytes holds whatever was decoded before the bad escape.
bool Unescaped(const std::string& text, std::string* bytes) {
  bytes->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *bytes += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': *bytes += '\\'; break;
      case 't': *bytes += '\t'; break;
      case 'r': *bytes += '\r'; break;
      case 'n': *bytes += '\n'; break;
      case 'x': {
        // Here i is at the x, and both digits must lie within the text: for \x4 the size is 3 and
        // i is 1, so i + 2 reaches the end and the escape is refused.
        if (i + 2 >= text.size()) return false;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        *bytes += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

uint64_t Fnv1a(const std::string& bytes) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (char c : bytes) {
    // The cast matters where char is signed: a byte from 0x80 up would otherwise be sign-extended
    // and flip the upper bits of the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

std::vector<tNamePair> LookupPairs(const std::string& text) {
  // The empty names come first, so that lookups without a section or a key are tried too.
  std::vector<std::string> sections{""};
  std::vector<std::string> keys{""};
  std::set<std::string> seenSections{""};
  std::set<std::string> seenKeys{""};
  std::vector<tNamePair> inContext;  // each key with the header just before it
  std::string lastSection;
  for (const std::string& line : Lines(text)) {
    // A bracket counts anywhere in the line, and one left open takes the rest of it. The line
    // a[b]=c therefore gives both the section "b" and the key "a[b]"; names the parser does not
    // know merely find nothing.
    const size_t open = line.find('[');
    if (open != std::string::npos) {
      const size_t close = line.find(']', open + 1);
      lastSection = Trimmed(line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
      AddOnce(sections, seenSections, lastSection);
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = Trimmed(line.substr(0, equals));
    AddOnce(keys, seenKeys, key);
    inContext.emplace_back(lastSection, key);
    // A continued value is looked up by its base name as well: "Joined Line2" adds "Joined".
    const size_t marker = key.find(" Line");
    if (marker != std::string::npos) {
      const std::string base = Trimmed(key.substr(0, marker));
      AddOnce(keys, seenKeys, base);
      inContext.emplace_back(lastSection, base);
    }
  }
  std::vector<tNamePair> pairs;
  if (sections.size() * keys.size() <= kMostCrossedPairs) {
    for (const std::string& section : sections) {
      for (const std::string& key : keys) pairs.emplace_back(section, key);
    }
    return pairs;
  }
  // With too many names to cross, each key is asked for only under the last header before it, once
  // per pair, in order of appearance.
  std::set<tNamePair> seenPairs;
  for (const tNamePair& pair : inContext) {
    if (seenPairs.insert(pair).second) pairs.push_back(pair);
  }
  return pairs;
}

std::string LookupLines(tIniParser* parser, const std::vector<tNamePair>& pairs) {
  std::string out;
  for (const tNamePair& pair : pairs) {
    const std::string plain = Results(parser, pair.first, pair.second);
    const std::string variant = Results(parser, Variant(pair.first), Variant(pair.second));
    // Pairs that find nothing in either spelling are left out. Otherwise the last field is "="
    // when the variant gives the same results, "-" when it finds nothing, and its own results when
    // they differ.
    if (plain == kNothingFound && variant == kNothingFound) continue;
    out += "\t" + Escaped(pair.first) + "\t" + Escaped(pair.second) + "\t" + plain + "\t" +
           (variant == plain ? "=" : variant == kNothingFound ? "-" : variant) + "\n";
  }
  return out;
}

std::string ModeBlock(const std::string& text, bool caseSensitive) {
  tIniParser* parser = CreateIniParser();
  // The mode is set before the parse, so it is in force for both the parsing and the lookups. The
  // lookups run even when the parse fails, which records what a failed parse leaves readable.
  SetIniCaseSensitive(parser, caseSensitive ? 1 : 0);
  const int32_t parsed = ParseIniText(parser, text.data(), text.size());
  std::string block = std::string(caseSensitive ? "s " : "i ") + std::to_string(parsed) + "\n" +
                      LookupLines(parser, LookupPairs(text));
  FreeIniParser(parser);
  return block;
}

std::string EntryLines(const std::string& name, const std::string& text, bool storeText) {
  std::string out = "@ " + name + "\n";
  out += storeText ? "T " + Escaped(text) + "\n"
                   : "G " + std::to_string(text.size()) + " " + Hex64(Fnv1a(text)) + "\n";
  // Case-insensitive first, then case-sensitive, matching blocks[0] and blocks[1] in
  // ReadGoldenFile.
  return out + ModeBlock(text, false) + ModeBlock(text, true);
}

std::string GeneratedName(uint64_t number) { return "generated " + std::to_string(number); }

// On failure the entries read so far stay in the vector, and the error gives the path and the line
// number.
bool ReadGoldenFile(const std::string& path, std::vector<tGoldenEntry>* entries, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  entries->clear();
  std::string line;
  std::string* block = nullptr;
  for (size_t number = 1; std::getline(in, line); ++number) {
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (line.rfind("@ ", 0) == 0) {
      entries->emplace_back();
      entries->back().name = line.substr(2);
      // block points into an element of the vector, which emplace_back may have moved. Clearing it
      // also makes a result line before the new entry's first mode line an error.
      block = nullptr;
      continue;
    }
    if (entries->empty()) {
      // Blank and # lines are accepted only ahead of the first entry; after it they count as lines
      // of no known kind.
      if (line.empty() || line[0] == '#') continue;  // the file's own description
      *error = where + "a line before the first entry";
      return false;
    }
    tGoldenEntry& entry = entries->back();
    if (line.rfind("T ", 0) == 0) {
      if (!Unescaped(line.substr(2), &entry.text)) {
        *error = where + "a text that is not escaped right";
        return false;
      }
    } else if (line.rfind("G ", 0) == 0) {
      // A generated entry carries no text, only the length in decimal and the hash in hex, by
      // which a text made anew can be checked.
      entry.generated = true;
      if (std::sscanf(line.c_str() + 2, "%" SCNu64 " %" SCNx64, &entry.length, &entry.hash) != 2) {
        *error = where + "a generated text's length and hash cannot be read";
        return false;
      }
    } else if (line.rfind("i ", 0) == 0 || line.rfind("s ", 0) == 0) {
      // The mode line starts the block afresh and the tabbed lines after it are appended. getline
      // has removed each line end, so it is put back to match ModeBlock.
      block = &entry.blocks[line[0] == 'i' ? 0 : 1];
      *block = line + "\n";
    } else if (!line.empty() && line[0] == '\t' && block != nullptr) {
      *block += line + "\n";
    } else {
      *error = where + "a line of no known kind";
      return false;
    }
  }
  return true;
}

}  // namespace qxtest
