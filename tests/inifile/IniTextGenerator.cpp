/*
 * Turns a number into one INI text by seeding a small random generator and drawing every choice
 * from it. Text puts down an optional byte-order mark and then a run of lines; Line settles the
 * kind of each line, and the header, key and value builders below it fill in names and values from
 * weighted tables or from random bytes. All of them share the one random_ sequence, so adding a
 * draw, dropping one or resizing a table can change the texts of existing numbers.
 */
#include "tests/inifile/IniTextGenerator.h"

#include <cstddef>

namespace qxtest {
namespace {

// splitmix64: small, and the same on every system and compiler.
class tRandom {
 public:
  explicit tRandom(uint64_t seed) : state_(seed) {}
  // The state moves on by an odd constant with unsigned wrap-around, so it passes through all
  // 64-bit values before repeating, and a seed of 0 works as well as another.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to count - 1. The count must not be 0, as it is the divisor.
  size_t Below(size_t count) { return static_cast<size_t>(Next() % count); }
  // Percent(8) holds for draws 0 to 7; 0 would never hold and 100 always would.
  bool Percent(unsigned percent) { return Below(100) < percent; }
  // The table length is deduced from the array, so a new entry takes part at once, and an entry
  // listed twice is twice as likely.
  template <size_t kCount>
  const char* Pick(const char* const (&choices)[kCount]) {
    return choices[Below(kCount)];
  }

 private:
  uint64_t state_;
};

// The literal is split after \x9F because the "e" would otherwise be read as one more hex digit of
// the escape.
const char* const kSectionNames[] = {
    "Main", "Chassis", "Halvek", "Slot1", "Slot10", "S", "a b", "Module Id", "x=y", "semi;colon", "quo\"te",
    "back\\slash", "Gr\xC3\xBC\xC3\x9F" "e", "\xFF\xFE", "\xC2\xA0nbsp", "tail\xA0", "Desc Line1", "[inner", "",
};
const char* const kKeyNames[] = {
    "Vendor", "Model", "K", "Value", "Temp Max", "SupportsHalvek", "#Hash", "k\xC3\xA9", "\x80\x81", "a\"b",
    "back\\slash", "Line1", " Line1", "Desc", "Other", "x[y]", "",
};
const char* const kBaseNames[] = {"Desc", "Description", "Other", "A", "d", "A Line1", "Desc ", "x y", ""};
// Repeats are weights: "1" has three chances in 17. 2147483647 is the largest signed 32-bit number
// and the next entry is one past it.
const char* const kLineNumbers[] = {"1", "1", "1", "2", "2", "3", "7", "0", "01", "2147483647",
                                    "2147483648", "99999999999", "", "x", "2x", "1 ", "+1"};
const char* const kMarkers[] = {" Line", " Line", " Line", " LINE", "  Line", "Line", " line"};
// Holds both sides of the signed and unsigned 32-bit limits, such as 4294967295 and 4294967296,
// next to malformed signs and quoted digits.
const char* const kNumbers[] = {"0", "5", "-0", "+3", "-12", "2147483647", "2147483648", "-2147483648",
                                "-2147483649", "4294967295", "4294967296", "99999999999999999999", "1 2",
                                "--1", "+-1", "- 1", "+", "-", "0x10", "12abc", "007", "\"7\"", "\" 8\t\""};
// Value joins these with nothing between, so one piece can complete another: "\x4" followed by
// "a=b" reads as the escape "\x4a" and then "=b".
const char* const kValuePieces[] = {
    "plain", "two words", "a=b", "x ; not a comment", "0,1,2", "\"", "\"\"", "\"quoted\"", "\"half", "half\"",
    "'single'", "\\n", "\\t", "\\\\", "\\\"", "\\x41", "\\x4a", "\\x4g", "\\xZZ", "\\x00", "\\q", "\\x", "\\x4",
    "\\", "[x]", "\xC3\xA9t\xC3\xA9", "\xFF", "\x80", "\xA0", "\t", "\v", "\f", "  ",
};
const char* const kBlanks[] = {"", "", "", "", " ", "  ", "\t", " \t ", "\v", "\f"};
const char* const kLineEnds[] = {"\n", "\r\n", "\r", "\n\r", "\n\n", "\r\r\n", "\r\n\r\n"};
const char* const kMarks[] = {"\xEF\xBB\xBF", "\xEF\xBB\xBF", "\xEF\xBB", "\xEF", "\xFF\xFE", "\xFE\xFF", "\xFF"};

class tGenerator {
 public:
  // Multiplying by an odd constant and then XORing are both reversible in 64 bits, so different
  // numbers give different seeds.
  explicit tGenerator(uint64_t number) : random_(0x51A7E5EEDull ^ (number * 0x2545F4914F6CDD1Dull)) {}

  std::string Text() {
    std::string text;
    if (random_.Percent(8)) text += Mark();
    const unsigned style = static_cast<unsigned>(random_.Below(6));  // one line end, or all mixed
    // Usually 0 to 35 lines, and up to 119 in one text of ten. With none, the text is empty or
    // just a mark.
    const size_t lines = random_.Percent(10) ? random_.Below(120) : random_.Below(36);
    for (size_t i = 0; i < lines; ++i) {
      text += Line();
      const bool last = i + 1 == lines;
      // The last line goes without an end half the time, to reach a text that stops in mid-line.
      if (!last || random_.Percent(50)) text += LineEnd(style);
    }
    return text;
  }

 private:
  // The four-byte marks hold NUL bytes, which a C string cannot.
  std::string Mark() {
    switch (random_.Below(10)) {
      case 0: return std::string("\xFF\xFE\0\0", 4);
      case 1: return std::string("\0\0\xFE\xFF", 4);
      case 2: return std::string("\xFF\xFE\0", 3);
      default: return random_.Pick(kMarks);
    }
  }

  std::string LineEnd(unsigned style) {
    // Tested before the style, so even a text with one line end gets a NUL now and then. The count
    // form is needed because "\0" as a C string is empty.
    if (random_.Percent(3)) return std::string(1, '\0');
    switch (style) {
      case 0: return "\n";
      case 1: return "\r\n";
      case 2: return "\r";
      case 3: return "\n\r";
      // Styles 4 and 5 both land here, so a third of the texts mix their line ends.
      default: return random_.Pick(kLineEnds);
    }
  }

  std::string Blanks() { return random_.Pick(kBlanks); }

  // Letters of a name flipped in case now and then, so that names repeat in
  // other cases.
  std::string CaseFlipped(std::string name) {
    if (!random_.Percent(30)) return name;
    for (char& c : name) {
      if (!random_.Percent(50)) continue;
      // Only ASCII letters change; bytes above 127 keep their value whatever the locale.
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
  }

  std::string RandomBytes(size_t count) {
    static const char kCommon[] = "abcXYZ019 =[];\"\\\t";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
      // The - 1 leaves out the terminator of kCommon. The other 30 percent can be any byte, line
      // ends and NUL included, so noise may split its own line.
      out += random_.Percent(70) ? kCommon[random_.Below(sizeof kCommon - 1)] : static_cast<char>(random_.Below(256));
    }
    return out;
  }

  std::string SectionName() {
    if (random_.Percent(8)) return RandomBytes(1 + random_.Below(8));
    return CaseFlipped(random_.Pick(kSectionNames));
  }

  std::string KeyName() {
    const size_t kind = random_.Below(100);
    if (kind < 35) {
      // "Desc", " Line" and "2" give "Desc Line2", the form of a continued key.
      return CaseFlipped(std::string(random_.Pick(kBaseNames)) + random_.Pick(kMarkers) + random_.Pick(kLineNumbers));
    }
    if (kind < 42) return RandomBytes(1 + random_.Below(8));
    // Just 40 such names exist, so long texts repeat them.
    if (kind < 50) return "k" + std::to_string(random_.Below(40));
    return CaseFlipped(random_.Pick(kKeyNames));
  }

  std::string Value() {
    const size_t kind = random_.Below(100);
    if (kind < 15) return random_.Pick(kNumbers);
    if (kind < 20) return std::string(200 + random_.Below(3000), static_cast<char>('a' + random_.Below(26)));
    // A long value that stops inside a hex escape.
    if (kind < 21) return RandomBytes(300 + random_.Below(600)) + "\\x4";
    if (kind < 30) return RandomBytes(random_.Below(24));
    std::string value;
    for (size_t pieces = 1 + random_.Below(4); pieces > 0; --pieces) value += random_.Pick(kValuePieces);
    return value;
  }

  std::string Header() {
    const size_t kind = random_.Below(100);
    const std::string name = SectionName();
    if (kind < 6) return Blanks() + "[" + Blanks() + name;  // no "]"
    if (kind < 10) return random_.Percent(50) ? "[]" : "[ \t ]";
    // For "Main" this is "[Main]Main]", where the first and the last "]" give different names.
    if (kind < 14) return "[" + name + "]" + name + "]";
    if (kind < 20) return Blanks() + "[" + name + "] trailing text";
    return Blanks() + "[" + Blanks() + name + Blanks() + "]" + Blanks();
  }

  std::string KeyLine() {
    const size_t kind = random_.Below(100);
    const std::string key = KeyName();
    if (kind < 4) return Blanks() + key;                          // no "="
    if (kind < 8) return Blanks() + "=" + Value();                // no name
    if (kind < 14) return Blanks() + key + Blanks() + "=" + Blanks();  // no value
    return Blanks() + key + Blanks() + "=" + Blanks() + Value() + Blanks();
  }

  std::string Line() {
    const size_t kind = random_.Below(100);
    if (kind < 25) return Header();
    if (kind < 80) return KeyLine();
    if (kind < 86) return Blanks() + ";" + RandomBytes(random_.Below(12));
    if (kind < 92) return Blanks();
    // Puts 1000 to 5999 spaces before the key, for lines far longer than usual.
    if (kind < 95) return std::string(1000 + random_.Below(5000), ' ') + KeyLine();
    return RandomBytes(random_.Below(40));
  }

  tRandom random_;
};

}  // namespace

// Each call starts a new generator, so earlier calls have no effect on the text.
std::string GeneratedIniText(uint64_t number) { return tGenerator(number).Text(); }

}  // namespace qxtest
