#include "pxidrivertools/slotpath/cSlotPath.h"

#include <cstring>

#include "pxidrivertools/StringUtil.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {
constexpr char kThisSourceFile[] = "slotpath\\cSlotPath";
constexpr size_t kRootPrefixLength = 5;  // "MR", two hexadecimal digits, ":"
}  // namespace

// Each element starts with a hexadecimal digit and takes the next character
// as its second digit when that is one too. The path goes on only where a
// comma stands two places after the element's start. So after a one-digit
// element (whose comma comes one place early), or when any other character
// stands there, the path ends and the rest of the text is ignored without an
// error. Every look at the text is checked against its length.
void cSlotPath::ParseSlotPath(const char* text, tStatus& status) {
  if (HoldsError(status)) return;
  elements_.clear();
  rootNumber_ = 0;
  if (text == nullptr) {
    QX_RECORD(status, QXHALVEK_ERROR_BAD_PATH_OR_TEXT);
    return;
  }
  const size_t length = std::strlen(text);
  size_t position = 0;
  if (length >= 3 && text[0] == 'M' && text[1] == 'R' && HexDigitValue(text[2]) >= 0) {
    // A root prefix cut short or without its colon is no slot path.
    if (length < kRootPrefixLength || HexDigitValue(text[3]) < 0 || text[4] != ':') {
      QX_RECORD(status, QXHALVEK_ERROR_BAD_PATH_OR_TEXT);
      return;
    }
    rootNumber_ = static_cast<uint32_t>(HexDigitValue(text[2]) * 16 + HexDigitValue(text[3]));
    position = kRootPrefixLength;
  }
  while (position < length) {
    const int high = HexDigitValue(text[position]);
    if (high < 0) {
      QX_RECORD(status, QXHALVEK_ERROR_BAD_PATH_OR_TEXT);
      return;
    }
    int value = high;
    if (position + 1 < length && HexDigitValue(text[position + 1]) >= 0) value = high * 16 + HexDigitValue(text[position + 1]);
    try {
      elements_.push_back(static_cast<uint8_t>(value));
    } catch (...) {
      QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
      return;
    }
    if (position + 2 >= length || text[position + 2] != ',') return;
    position += 3;
  }
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
