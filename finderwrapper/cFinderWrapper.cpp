#include "finderwrapper/cFinderWrapper.h"

#include <new>

#include "pxidrivertools/StringUtil.h"

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "finderwrapper\\cFinderWrapper";
}  // namespace

cFinderWrapper::cFinderWrapper(const char* libraryName, uint32_t productId, tStatus& status)
    : deviceFunctionsAvailable_(0), list_(0), items_(), library_(), entries_() {
  if (HoldsError(status)) return;
  std::wstring wideName;
  nQxPxiDriverTools_1_0::ToWide(libraryName, wideName, nQxPxiDriverTools_1_0::kCodePageUtf8, status);
  nQXKAVO000::OpenLibrary(wideName.c_str(), &library_, status);
  ResolveEntries(status);
  CollectItems(productId, status);
}

cFinderWrapper::~cFinderWrapper() {
  if (list_ != 0) {
    if (entries_.closeList != nullptr) entries_.closeList(list_);
    list_ = 0;
  }
  nQXKAVO000::ReleaseLibrary(&library_);
}

void cFinderWrapper::ResolveEntries(tStatus& status) {
  if (HoldsError(status)) return;
  if (!library_.loaded) {
    QX_RECORD(status, QXHALVEK_ERROR_GENERAL_FAILURE);
    return;
  }
  deviceFunctionsAvailable_ = 1;
  nQXKAVO000::ResolveEntry(&library_, "nQXPXIFINDER100_openList", entries_.openList, status);
  nQXKAVO000::ResolveEntry(&library_, "nQXPXIFINDER100_closeList", entries_.closeList, status);
  nQXKAVO000::ResolveEntry(&library_, "nQXPXIFINDER100_getNthItem", entries_.getNthItem, status);
  nQXKAVO000::ResolveEntry(&library_, "nQXPXIFINDER100_getU32Attribute", entries_.getU32Attribute, status);
  nQXKAVO000::ResolveEntry(&library_, "nQXPXIFINDER100_getStringAttribute", entries_.getStringAttribute, status);
  // The device functions come as a group: one missing, and none is used.
  tStatus optional = FreshStatus();
  nQXKAVO000::ResolveEntry(&library_, "nQXTORVELFINDER100_openDevice", entries_.openDevice, optional);
  nQXKAVO000::ResolveEntry(&library_, "nQXTORVELFINDER100_closeDevice", entries_.closeDevice, optional);
  nQXKAVO000::ResolveEntry(&library_, "nQXTORVELFINDER100_getDoubleAttribute", entries_.getDoubleAttribute, optional);
  nQXKAVO000::ResolveEntry(&library_, "nQXTORVELFINDER100_setU32Attribute", entries_.setU32Attribute, optional);
  nQXKAVO000::ResolveEntry(&library_, "nQXTORVELFINDER100_setStringAttribute", entries_.setStringAttribute, optional);
  nQXKAVO000::ResolveEntry(&library_, "nQXTORVELFINDER100_setDoubleAttribute", entries_.setDoubleAttribute, optional);
  if (HoldsError(optional)) deviceFunctionsAvailable_ = 0;
}

void cFinderWrapper::CollectItems(uint32_t productId, tStatus& status) {
  if (HoldsError(status)) return;
  if (!library_.loaded || entries_.openList == nullptr || entries_.getNthItem == nullptr ||
      entries_.getU32Attribute == nullptr) {
    QX_RECORD(status, QXHALVEK_ERROR_GENERAL_FAILURE);
    return;
  }
  uint32_t count = 0;
  QX_RECORD(status, entries_.openList(&count, &list_));
  if (HoldsError(status)) return;
  if (list_ == 0 || count == 0) {
    QX_RECORD(status, QXHALVEK_ERROR_NOT_FOUND);
    return;
  }
  for (uint32_t n = 0; n < count; ++n) {
    // An item that cannot be read, or that belongs to another product, is
    // passed over; its failure is forgotten.
    uint64_t item = 0;
    QX_RECORD(status, entries_.getNthItem(list_, n, &item));
    if (HoldsError(status) || item == 0) {
      ClearStatus(status);
      continue;
    }
    uint32_t product = 0;
    QX_RECORD(status, entries_.getU32Attribute(item, nFinder::kAttributeProduct, &product));
    if (HoldsError(status) || product != productId) {
      ClearStatus(status);
      continue;
    }
    try {
      items_.push_back(item);
    } catch (const std::bad_alloc&) {
      QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
      return;  // an out-of-memory failure ends the enumeration and stays recorded
    }
  }
}

void cFinderWrapper::GetItemList(std::vector<uint64_t>& items, tStatus& status) {
  if (HoldsError(status)) return;
  if (!library_.loaded) {
    QX_RECORD(status, QXHALVEK_ERROR_GENERAL_FAILURE);
    return;
  }
  try {
    items = items_;
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

void cFinderWrapper::GetItemU32Attribute(uint64_t item, uint32_t attribute, uint32_t* value, tStatus& status) {
  if (HoldsError(status)) return;
  if (!library_.loaded || entries_.getU32Attribute == nullptr) {
    QX_RECORD(status, QXHALVEK_ERROR_GENERAL_FAILURE);
    return;
  }
  QX_RECORD(status, entries_.getU32Attribute(item, attribute, value));
}

void cFinderWrapper::GetItemStringAttribute(uint64_t item, uint32_t attribute, std::string& value,
                                            tStatus& status) {
  if (HoldsError(status)) return;
  if (!library_.loaded || entries_.getStringAttribute == nullptr) {
    QX_RECORD(status, QXHALVEK_ERROR_GENERAL_FAILURE);
    return;
  }
  const char* text = nullptr;
  QX_RECORD(status, entries_.getStringAttribute(item, attribute, &text));
  if (HoldsError(status)) return;
  try {
    value.assign(text != nullptr ? text : "");  // copied at once, as the text belongs to the library
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

void cFinderWrapper::OpenDevice(uint64_t item, tStatus& status) {
  if (HoldsError(status)) return;
  if (deviceFunctionsAvailable_ == 0 || entries_.openDevice == nullptr) {
    QX_RECORD(status, QXHALVEK_ERROR_NOT_SUPPORTED);
    return;
  }
  QX_RECORD(status, entries_.openDevice(item));
}

void cFinderWrapper::GetItemDoubleAttribute(uint64_t item, uint32_t attribute, double* value, tStatus& status) {
  if (HoldsError(status)) return;
  if (deviceFunctionsAvailable_ == 0 || entries_.getDoubleAttribute == nullptr) {
    QX_RECORD(status, QXHALVEK_ERROR_NOT_SUPPORTED);
    return;
  }
  QX_RECORD(status, entries_.getDoubleAttribute(item, attribute, value));
}

void cFinderWrapper::CloseDevice(uint64_t item) {
  if (deviceFunctionsAvailable_ != 0 && entries_.closeDevice != nullptr) entries_.closeDevice(item);
}

}  // namespace nQXHALVEK100
