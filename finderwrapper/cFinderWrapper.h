// The monitor module finder library "qxcmmu.dll": the items of one product,
// their attributes, and (when the library has them) the functions that open
// an item for measurement access.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "finderwrapper/FinderInterface.h"
#include "pxidrivertools/StatusChainedAllocators.h"
#include "qxkavo/quarks/library.h"

namespace nQXHALVEK100 {

class cFinderWrapper {
 public:
  // Every entry point of the library, in the library's own order. The first
  // five are required. The six device functions are optional as a group: the
  // wrapper uses them only when the library has all six.
  struct tEntryTable {
    nFinder::tOpenList openList;
    nFinder::tCloseList closeList;
    nFinder::tGetNthItem getNthItem;
    nFinder::tGetU32Attribute getU32Attribute;
    nFinder::tGetStringAttribute getStringAttribute;
    nFinder::tOpenDevice openDevice;
    nFinder::tCloseDevice closeDevice;
    nFinder::tGetDoubleAttribute getDoubleAttribute;
    nQXKAVO000::tOsSymbol setU32Attribute;
    nQXKAVO000::tOsSymbol setStringAttribute;
    nQXKAVO000::tOsSymbol setDoubleAttribute;
  };

  // Loads libraryName (UTF-8), resolves the table and collects the listed
  // items whose product identifier (nFinder::kAttributeProduct) is productId.
  // Items that cannot be read are skipped. On failure the object stays valid
  // for deletion.
  cFinderWrapper(const char* libraryName, uint32_t productId, tStatus& status);
  ~cFinderWrapper();
  cFinderWrapper(const cFinderWrapper&) = delete;
  cFinderWrapper& operator=(const cFinderWrapper&) = delete;

  void GetItemList(std::vector<uint64_t>& items, tStatus& status);
  void GetItemU32Attribute(uint64_t item, uint32_t attribute, uint32_t* value, tStatus& status);
  void GetItemStringAttribute(uint64_t item, uint32_t attribute, std::string& value, tStatus& status);

  // The device functions. When the library lacks them, OpenDevice and
  // GetItemDoubleAttribute record QXHALVEK_ERROR_NOT_SUPPORTED and CloseDevice
  // does nothing.
  void OpenDevice(uint64_t item, tStatus& status);
  void GetItemDoubleAttribute(uint64_t item, uint32_t attribute, double* value, tStatus& status);
  void CloseDevice(uint64_t item);

  bool HasDeviceFunctions() const { return deviceFunctionsAvailable_ != 0; }

 private:
  void ResolveEntries(tStatus& status);
  void CollectItems(uint32_t productId, tStatus& status);

  uint64_t deviceFunctionsAvailable_;
  uint64_t list_;
  std::vector<uint64_t> items_;
  nQXKAVO000::tLibrary library_;
  tEntryTable entries_;
};

}  // namespace nQXHALVEK100
