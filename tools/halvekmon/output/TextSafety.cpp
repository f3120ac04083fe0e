/*
 * Goes through a text one character at a time: SequenceLength judges the multi-byte sequences, and
 * SafeText decides what to write and how far to move on.
 */
#include "tools/halvekmon/output/TextSafety.h"

#include <cstdint>

namespace halvekmon {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `at`, or 0 when it is not valid.
size_t SequenceLength(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  size_t length = 0;
  uint32_t point = 0;
  // C0 and C1 could only begin overlong forms and F5 upwards would pass U+10FFFF, so these leads
  // fall through to 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07u;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past a sequence cut off by the end of
  // the text.
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    point = (point << 6) | (byte(at + i) & 0x3Fu);
  }
  // E0 80 80, for example, has the right shape but decodes to 0, which needs only one byte.
  const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
  const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
  if (overlong || surrogate || point > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string SafeText(const std::string& text) {
  std::string safe;
  safe.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto c = static_cast<uint8_t>(text[at]);
    if (c < 0x80) {
      safe += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
      ++at;
      continue;
    }
    const size_t length = SequenceLength(text, at);
    if (length == 0) {
      safe += kReplacement;
      // Only one byte is skipped, so what follows is judged afresh: E2 41 gives the replacement
      // and then "A".
      ++at;
    } else if (length == 2 && c == 0xC2 && static_cast<uint8_t>(text[at + 1]) < 0xA0) {
      safe += '?';  // C1 control characters, which some terminals obey too
      at += length;
    } else {
      safe.append(text, at, length);
      at += length;
    }
  }
  return safe;
}

}  // namespace halvekmon
