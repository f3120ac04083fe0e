// Conversions between the library's 8-bit text and the wide text of the
// operating system's registry, file and library-name interfaces.
#pragma once

#include <cstdint>
#include <string>

#include "pxidrivertools/StatusChainedAllocators.h"
#include "qxkavo/quarks/osSystem.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

constexpr uint32_t kCodePageAnsi = nQXKAVO000::kOsCodePageAnsi;
constexpr uint32_t kCodePageUtf8 = nQXKAVO000::kOsCodePageUtf8;

void ToWide(const char* text, std::wstring& out, uint32_t codePageIndex, tStatus& status);
void ToNarrow(const wchar_t* text, std::string& out, tStatus& status);
// Records what ToWide would record for a text it cannot convert, without
// converting it (and so without allocating).
void CheckConvertibleToWide(const char* text, uint32_t codePageIndex, tStatus& status);

// Resource names and the like compare without regard to letter case, but only
// for the letters a to z: every other byte, non-ASCII text included, has to
// match exactly.
inline char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string ToUpperAscii(std::string text);
bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b);

// The value of a hexadecimal digit in either letter case; -1 for any other
// byte.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
