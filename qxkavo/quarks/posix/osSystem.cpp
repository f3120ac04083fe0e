#include "qxkavo/quarks/osSystem.h"

#include <cstdio>
#include <cwchar>

namespace nQXHALVEK100 {
namespace nQXKAVO000 {
namespace {

// Decodes one UTF-8 sequence at text; false for an invalid sequence (overlong
// forms, surrogates, values above U+10FFFF, cut-off sequences).
bool DecodeUtf8(const unsigned char*& text, char32_t* out) {
  const unsigned char lead = *text++;
  if (lead < 0x80) {
    *out = lead;
    return true;
  }
  int extra = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07, minimum = 0x10000;
  } else {
    return false;
  }
  for (int i = 0; i < extra; ++i) {
    const unsigned char next = *text;
    if ((next & 0xC0) != 0x80) return false;  // also stops at the terminator
    value = (value << 6) | (next & 0x3F);
    ++text;
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *out = value;
  return true;
}

int EncodeUtf8(char32_t value, char* out) {
  if (value < 0x80) {
    out[0] = static_cast<char>(value);
    return 1;
  }
  if (value < 0x800) {
    out[0] = static_cast<char>(0xC0 | (value >> 6));
    out[1] = static_cast<char>(0x80 | (value & 0x3F));
    return 2;
  }
  if (value < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (value >> 12));
    out[1] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (value & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (value >> 18));
  out[1] = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (value & 0x3F));
  return 4;
}

}  // namespace

void OsDebugOutput(const char* text) { std::fputs(text, stderr); }

bool OsGetVersion(uint32_t* major, uint32_t* minor) {
  *major = 5;
  *minor = 1;
  return true;
}

// Wide text is UTF-32 here; the ANSI code page and UTF-8 are both UTF-8. As on
// Windows, the whole input is validated before the capacity is looked at, and
// a capacity of 0 asks for the size needed.
int OsMultiByteToWide(uint32_t /*codePageIndex*/, const char* text, wchar_t* buffer, int capacity, uint32_t* error) {
  int needed = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text);;) {
    char32_t value = 0;
    if (!DecodeUtf8(p, &value)) {
      *error = kOsErrorNoUnicodeTranslation;
      return 0;
    }
    ++needed;
    if (value == 0) break;
  }
  if (capacity == 0) return needed;
  if (needed > capacity) {
    *error = kOsErrorInsufficientBuffer;
    return 0;
  }
  int written = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text);;) {
    char32_t value = 0;
    DecodeUtf8(p, &value);
    buffer[written++] = static_cast<wchar_t>(value);
    if (value == 0) break;
  }
  return written;
}

int OsWideToUtf8(const wchar_t* text, char* buffer, int capacity, uint32_t* error) {
  int needed = 0;
  char scratch[4];
  for (const wchar_t* p = text;; ++p) {
    const auto value = static_cast<char32_t>(*p);
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      *error = kOsErrorNoUnicodeTranslation;
      return 0;
    }
    needed += EncodeUtf8(value, scratch);
    if (value == 0) break;
  }
  if (capacity == 0) return needed;
  if (needed > capacity) {
    *error = kOsErrorInsufficientBuffer;
    return 0;
  }
  int written = 0;
  for (const wchar_t* p = text;; ++p) {
    written += EncodeUtf8(static_cast<char32_t>(*p), buffer + written);
    if (*p == 0) break;
  }
  return written;
}

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
