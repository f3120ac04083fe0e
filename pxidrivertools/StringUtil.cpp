#include "pxidrivertools/StringUtil.h"

#include <cstring>
#include <cwchar>
#include <limits>

#include "qxkavo/quarks/osSystem.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {
constexpr char kThisSourceFile[] = "pxidrivertools\\StringUtil";

using nQXKAVO000::kOsErrorInsufficientBuffer;
using nQXKAVO000::kOsErrorNoUnicodeTranslation;

// A text that is not valid in its code page is a bad text. Any other failure
// of the system's conversion gets the code the header gives to a failed text
// conversion, QXHALVEK_ERROR_NO_DATABASE.
void RecordConversionFailure(uint32_t systemError, tStatus& status) {
  QX_RECORD(status,
            systemError == kOsErrorNoUnicodeTranslation ? QXHALVEK_ERROR_BAD_PATH_OR_TEXT : QXHALVEK_ERROR_NO_DATABASE);
}

// The system's conversion calls take sizes as an int. A text is converted only
// when even its largest buffer, eight bytes per unit in ToNarrow's last round,
// fits in one.
bool FitsInt(size_t units) { return units <= static_cast<size_t>(std::numeric_limits<int>::max() / 8); }

template <typename tChar>
tChar* AllocateUnits(size_t units, tStatus& status) {
  return static_cast<tChar*>(NewWithStatus(units * sizeof(tChar), status));
}

template <typename tString, typename tChar>
void AssignText(tString& out, const tChar* text, tStatus& status) {
  try {
    out.assign(text);
  } catch (...) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}
}  // namespace

void ToWide(const char* text, std::wstring& out, uint32_t codePageIndex, tStatus& status) {
  if (HoldsError(status)) return;
  const size_t units = std::strlen(text) + 1;
  if (!FitsInt(units)) {
    QX_RECORD(status, QXHALVEK_ERROR_NO_DATABASE);
    return;
  }
  wchar_t* buffer = AllocateUnits<wchar_t>(units, status);
  if (buffer == nullptr) return;
  uint32_t systemError = 0;
  if (nQXKAVO000::OsMultiByteToWide(codePageIndex, text, buffer, static_cast<int>(units), &systemError) != 0) {
    AssignText(out, buffer, status);
  } else {
    RecordConversionFailure(systemError, status);
  }
  ::operator delete(buffer);
}

namespace {
// Whether every byte is ASCII (below 0x80), looking at eight bytes at a time.
bool IsAscii(const char* text, size_t length) {
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, text + i, sizeof word);
    high |= word;
  }
  for (; i < length; ++i) high |= static_cast<unsigned char>(text[i]);
  return (high & 0x8080808080808080ull) == 0;
}
}  // namespace

// ASCII text, as most paths are, converts in every code page, so only other
// text is handed to the system to check.
void CheckConvertibleToWide(const char* text, uint32_t codePageIndex, tStatus& status) {
  if (HoldsError(status)) return;
  const size_t length = std::strlen(text);
  const bool ascii = IsAscii(text, length);
  if (!FitsInt(length + 1)) {
    QX_RECORD(status, QXHALVEK_ERROR_NO_DATABASE);
    return;
  }
  if (ascii) return;
  uint32_t systemError = 0;  // with no buffer the call only measures, which still checks the whole text
  if (nQXKAVO000::OsMultiByteToWide(codePageIndex, text, nullptr, 0, &systemError) == 0) {
    RecordConversionFailure(systemError, status);
  }
}

// A UTF-8 text can take more bytes than the wide text has units, so the buffer
// starts at two bytes per unit and doubles at most twice, to eight.
void ToNarrow(const wchar_t* text, std::string& out, tStatus& status) {
  if (HoldsError(status)) return;
  const size_t units = std::wcslen(text) + 1;
  if (!FitsInt(units)) {
    QX_RECORD(status, QXHALVEK_ERROR_NO_DATABASE);
    return;
  }
  for (size_t factor = 1;; factor *= 2) {
    const size_t bytes = 2 * factor * units;
    char* buffer = AllocateUnits<char>(bytes, status);
    if (buffer == nullptr) return;
    uint32_t systemError = 0;
    const int written = nQXKAVO000::OsWideToUtf8(text, buffer, static_cast<int>(bytes), &systemError);
    if (written != 0) AssignText(out, buffer, status);
    ::operator delete(buffer);
    if (written != 0) return;
    if (systemError != kOsErrorInsufficientBuffer || factor >= 4) {
      RecordConversionFailure(systemError, status);
      return;
    }
  }
}

std::string ToUpperAscii(std::string text) {
  for (char& c : text) c = ToUpperAscii(c);
  return text;
}

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return false;
  }
  return true;
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
