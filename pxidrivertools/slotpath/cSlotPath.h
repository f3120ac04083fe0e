// The PCI slot path of an embedded controller: an optional root number and
// the path elements, parsed from a text such as "MR1A:03,1F" or "03,1F".
#pragma once

#include <cstdint>
#include <list>

#include "pxidrivertools/StatusChainedAllocators.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

class cSlotPath {
 public:
  cSlotPath() = default;
  virtual ~cSlotPath() = default;

  // Replaces the root number and elements by those of the text. An empty text
  // is an empty path with root 0. QXHALVEK_ERROR_BAD_PATH_OR_TEXT for an
  // element that does not start with a hexadecimal digit, for a root prefix
  // other than "MR", two hexadecimal digits and ":", or for a null text.
  void ParseSlotPath(const char* text, tStatus& status);

  uint32_t GetRootNumber() const { return rootNumber_; }
  const std::list<uint8_t>& GetElements() const { return elements_; }

 private:
  uint32_t rootNumber_ = 0;
  std::list<uint8_t> elements_;
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
