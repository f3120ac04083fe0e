// Slot paths: the input as a text in a heap block of exactly its size, so a
// look past its end shows at once.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "pxidrivertools/slotpath/cSlotPath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> text(new char[size + 1]);
  std::memcpy(text.get(), data, size);
  text[size] = '\0';
  nQXHALVEK100::nQxPxiDriverTools_1_0::cSlotPath path;
  nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
  path.ParseSlotPath(text.get(), status);
  path.GetElements();
  return 0;
}
