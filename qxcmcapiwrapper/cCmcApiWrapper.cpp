#include "qxcmcapiwrapper/cCmcApiWrapper.h"

#include <cstring>
#include <new>
#include <vector>

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "qxcmcapiwrapper\\cCmcApiWrapper";
constexpr char kLibraryName[] = "qxcmcapi.dll";
constexpr uint32_t kFirstStringSize = 256;

// Length of the text in a buffer the library may have left unterminated.
size_t BoundedLength(const std::vector<char>& buffer) {
  const void* terminator = std::memchr(buffer.data(), '\0', buffer.size());
  return terminator != nullptr ? static_cast<size_t>(static_cast<const char*>(terminator) - buffer.data())
                               : buffer.size();
}

// A buffer of size bytes (at least one, so that it always exists).
bool Allocate(std::vector<char>& buffer, uint32_t size, tStatus& status) {
  try {
    buffer.assign(size != 0 ? size : 1, '\0');
    return true;
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    return false;
  }
}
}  // namespace

#define QX_RESOLVE(entry) nQXKAVO000::ResolveEntry(&library_, "QxCmcApi_" #entry, entries_.entry, status)

cCmcApiWrapper::cCmcApiWrapper(const char* address, tStatus& status) : session_(0), library_(), entries_() {
  if (HoldsError(status)) return;
  nQXKAVO000::OpenLibrary(kLibraryName, &library_, status);
  QX_RESOLVE(OpenSession);
  QX_RESOLVE(CloseSession);
  QX_RESOLVE(GetAttributeString);
  QX_RESOLVE(SetAttributeString);
  QX_RESOLVE(GetAttributeD64);
  QX_RESOLVE(SetAttributeD64);
  QX_RESOLVE(GetAttributeU32);
  QX_RESOLVE(SetAttributeU32);
  QX_RESOLVE(StartBatchUpdate);
  QX_RESOLVE(RevertBatchUpdate);
  QX_RESOLVE(CommitBatchUpdate);
  QX_RESOLVE(FirmwareUpdate);
  QX_RESOLVE(Raw);
  QX_RESOLVE(ReadMemory);
  if (HoldsError(status)) return;
  QX_RECORD(status, entries_.OpenSession(address, &session_));
}

#undef QX_RESOLVE

cCmcApiWrapper::~cCmcApiWrapper() {
  if (session_ != 0) {
    entries_.CloseSession(session_);
    session_ = 0;
  }
  nQXKAVO000::ReleaseLibrary(&library_);
}

void cCmcApiWrapper::GetAttributeString(uint32_t attribute, uint32_t index, std::string& value, tStatus& status) {
  if (HoldsError(status)) return;
  uint32_t size = kFirstStringSize;
  std::vector<char> buffer;
  if (!Allocate(buffer, size, status)) return;
  QX_RECORD(status, entries_.GetAttributeString(session_, attribute, index, buffer.data(), &size));
  if (HoldsError(status)) {
    // This is how the library asks for a longer buffer, so the first call's
    // error is dropped and only the second call's outcome counts.
    ClearStatus(status);
    if (!Allocate(buffer, size, status)) return;
    size = static_cast<uint32_t>(buffer.size());
    QX_RECORD(status, entries_.GetAttributeString(session_, attribute, index, buffer.data(), &size));
  }
  if (HoldsError(status)) return;
  try {
    value.assign(buffer.data(), BoundedLength(buffer));
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

void cCmcApiWrapper::GetAttributeD64(uint32_t attribute, uint32_t index, double* value, tStatus& status) {
  if (HoldsError(status)) return;
  QX_RECORD(status, entries_.GetAttributeD64(session_, attribute, index, value));
}

void cCmcApiWrapper::GetAttributeU32(uint32_t attribute, uint32_t index, uint32_t* value, tStatus& status) {
  if (HoldsError(status)) return;
  QX_RECORD(status, entries_.GetAttributeU32(session_, attribute, index, value));
}

void cCmcApiWrapper::SetAttributeU32(uint32_t attribute, uint32_t index, uint32_t value, tStatus& status) {
  if (HoldsError(status)) return;
  QX_RECORD(status, entries_.SetAttributeU32(session_, attribute, index, value));
}

}  // namespace nQXHALVEK100
