/*
 * Rewrites a value's escapes within its own buffer and checks a decimal text byte by byte; neither
 * routine is given a length, so the terminator ends every scan.
 */
#include "pxidrivertools/inifile/IniParserValues.h"

#include "pxidrivertools/StringUtil.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void ResolveEscapesInPlace(char* value) {
  const char* in = value;
  char* out = value;  // never ahead of in
  while (*in != '\0') {
    if (*in != '\\') {
      *out++ = *in++;
      continue;
    }
    ++in;  // past the backslash
    if (*in == '\0') break;
    const char escaped = *in++;
    if (escaped == 'n') {
      *out++ = '\n';
    } else if (escaped == 't') {
      *out++ = '\t';
    } else if (escaped == 'x') {
      if (in[0] == '\0' || in[1] == '\0') break;
      // A byte that is no hex digit counts as -1, so \xG1 gives 16 * -1 + 1 = -15, which the mask
      // turns into 241.
      const int byte = 16 * HexDigitValue(in[0]) + HexDigitValue(in[1]);
      *out++ = static_cast<char>(static_cast<unsigned char>(byte & 0xFF));
      in += 2;
    } else {
      *out++ = escaped;  // also \\ and \"
    }
  }
  *out = '\0';
}

tNumberForm ReadDecimal(const char* text, bool* negative, uint64_t* magnitude) {
  const char* p = text;
  while (IsIniBlank(*p)) ++p;
  if (*p == '\0') return tNumberForm::kBlank;
  const bool minus = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (!IsDigit(*p)) return tNumberForm::kInvalid;
  uint64_t value = 0;
  for (; IsDigit(*p); ++p) {
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    // Tested after each digit, so value is at most 4294967295 before the next multiplication and
    // cannot overflow 64 bits, however long the text. Leading zeros cost nothing: 0000000000007 is
    // 7.
    if (value > 4294967295ull) return tNumberForm::kInvalid;
  }
  while (IsIniBlank(*p)) ++p;
  if (*p != '\0') return tNumberForm::kInvalid;
  *negative = minus;
  *magnitude = value;
  return tNumberForm::kValid;
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
