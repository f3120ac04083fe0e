#include "cfgapi/cCfgApiWrapper.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "cfgapi\\cCfgApiWrapper";
constexpr char kLibraryName[] = "qxpxicfgapi.dll";

// A library answers "buffer too small" again only when the system changed
// between two calls; one that keeps doing so is given up on rather than
// waited for (an open holds the session manager's lock meanwhile). The size
// it asks for has no bound but memory: a buffer that cannot be had is
// QXHALVEK_ERROR_OUT_OF_MEMORY.
constexpr int kMaxBufferRounds = 16;

// Length of a text in a fixed field that need not be terminated.
size_t BoundedLength(const char* text, size_t fieldSize) {
  const void* terminator = std::memchr(text, '\0', fieldSize);
  return terminator != nullptr ? static_cast<size_t>(static_cast<const char*>(terminator) - text) : fieldSize;
}

// Copies a field of the library's record into a status text field.
void CopyText(char* field, size_t fieldSize, const char* text, size_t textFieldSize) {
  const size_t length = std::min(BoundedLength(text, textFieldSize), fieldSize - 1);
  std::memcpy(field, text, length);
  std::memset(field + length, 0, fieldSize - length);
}

// Stores the library's code by the setting rule, with its own texts.
void StoreLibraryStatus(const nCfgApi::tCfgApiStatus& library, tStatus& status) {
  const bool stores = (status.code == 0 && library.code != 0) || (status.code > 0 && library.code < 0);
  if (!stores) return;
  status.code = library.code;
  if (status.size < kFullStatusSize) return;
  CopyText(status.component, sizeof status.component, library.component, sizeof library.component);
  CopyText(status.file, sizeof status.file, library.file, sizeof library.file);
  status.line = library.line;
  std::memset(status.extension, 0, 8);
}
}  // namespace

#define QX_RESOLVE(entry) nQXKAVO000::ResolveEntry(&library_, "QxPxiCfgApi_" #entry, entries_.entry, status)

cCfgApiWrapper::cCfgApiWrapper(tStatus& status) : session_(0), library_(), entries_() {
  if (HoldsError(status)) return;
  if (!statusLock_.Initialize()) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    return;
  }
  nQXKAVO000::OpenLibrary(kLibraryName, &library_, status);
  QX_RESOLVE(Initialize);
  QX_RESOLVE(Finalize);
  QX_RESOLVE(ReenumerateSystem);
  QX_RESOLVE(RegisterNotificationHandler);
  QX_RESOLVE(UnregisterNotificationHandler);
  QX_RESOLVE(FlushNotificationQueue);
  QX_RESOLVE(GetComponentCount);
  QX_RESOLVE(GetComponentList);
  QX_RESOLVE(CreatePxi1ControllerAndChassis);
  QX_RESOLVE(DeleteComponent);
  QX_RESOLVE(GetChassisOrControllerRoot);
  QX_RESOLVE(GetController);
  QX_RESOLVE(GetControllerFromChassis);
  QX_RESOLVE(IdentifyPxi1Controller);
  QX_RESOLVE(GetDeviceBusDevFunc);
  QX_RESOLVE(GetChassis);
  QX_RESOLVE(GetContainingChassis);
  QX_RESOLVE(IdentifyPxi1Chassis);
  QX_RESOLVE(GetContainedPeripherals);
  QX_RESOLVE(GetChassisBusList);
  QX_RESOLVE(GetUpstreamVexoCard);
  QX_RESOLVE(GetDownstreamController);
  QX_RESOLVE(StartBatchUpdate);
  QX_RESOLVE(RevertBatchUpdate);
  QX_RESOLVE(FinishBatchUpdate);
  QX_RESOLVE(GetTriggerRoute);
  QX_RESOLVE(SetTriggerRoute);
  QX_RESOLVE(GetLineReservation);
  QX_RESOLVE(SetLineReservation);
  QX_RESOLVE(GetAttribute);
  QX_RESOLVE(SetAttribute);
  QX_RESOLVE(GetLastStatus);
  QX_RESOLVE(ClearStatus);
  if (HoldsError(status)) return;
  CheckResult(entries_.Initialize(&session_), status);
}

#undef QX_RESOLVE

cCfgApiWrapper::~cCfgApiWrapper() {
  if (session_ != 0) entries_.Finalize(session_);
  nQXKAVO000::ReleaseLibrary(&library_);
}

void cCfgApiWrapper::CheckResult(int32_t result, tStatus& status) {
  if (result == 0) return;
  nQXKAVO000::tCriticalSectionHold hold(statusLock_);
  nCfgApi::tCfgApiStatus library = {};
  if (entries_.GetLastStatus(session_, &library) != 0) {
    // The library cannot tell what failed; its result is all there is.
    QX_RECORD(status, result);
  } else {
    StoreLibraryStatus(library, status);
  }
  if (status.code != 0) entries_.ClearStatus(session_);
}

void cCfgApiWrapper::GiveUpGrowing(int32_t result, tStatus& status) {
  CheckResult(result, status);
  if (!HoldsError(status)) QX_RECORD(status, QXHALVEK_ERROR_GENERAL_FAILURE);
}

void cCfgApiWrapper::GetDeviceBusDevFunc(uint64_t component, uint8_t* bus, uint8_t* device, uint8_t* function,
                                         tStatus& status) {
  if (HoldsError(status)) return;
  nQXKAVO000::tCriticalSectionHold hold(statusLock_);
  CheckResult(entries_.GetDeviceBusDevFunc(session_, component, bus, device, function), status);
}

uint64_t cCfgApiWrapper::GetContainingChassis(uint64_t component, tStatus& status) {
  if (HoldsError(status)) return 0;
  nQXKAVO000::tCriticalSectionHold hold(statusLock_);
  uint64_t chassis = 0;
  CheckResult(entries_.GetContainingChassis(session_, component, &chassis), status);
  return chassis;
}

void cCfgApiWrapper::GetComponentList(uint32_t componentKind, std::vector<uint64_t>& components, tStatus& status) {
  if (HoldsError(status)) return;
  nQXKAVO000::tCriticalSectionHold hold(statusLock_);
  uint32_t count = 0;
  uint32_t capacity = 0;
  std::vector<uint64_t> buffer;
  int32_t result = 0;
  try {
    for (int round = 1;; ++round) {
      capacity = count;
      buffer.assign(std::max<uint32_t>(capacity, 1), 0);  // a valid buffer even for 0
      result = entries_.GetComponentList(session_, componentKind, buffer.data(), &count);
      if (result != nCfgApi::kBufferTooSmall) break;
      if (round == kMaxBufferRounds) {
        GiveUpGrowing(result, status);
        return;
      }
      entries_.ClearStatus(session_);
    }
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    return;
  }
  CheckResult(result, status);
  if (HoldsError(status)) return;
  // Never trust a count beyond the buffer the library was given.
  const size_t available = std::min(count, capacity);
  try {
    components.insert(components.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(available));
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

void cCfgApiWrapper::GetStringAttribute(uint64_t component, uint32_t attributeId, std::string& out,
                                        tStatus& status) {
  if (HoldsError(status)) return;
  nQXKAVO000::tCriticalSectionHold hold(statusLock_);
  uint32_t size = 0;
  uint32_t capacity = 0;
  std::vector<char> buffer;
  int32_t result = 0;
  try {
    for (int round = 1;; ++round) {
      entries_.ClearStatus(session_);
      capacity = size;
      buffer.assign(std::max<uint32_t>(capacity, 1), '\0');
      result = entries_.GetAttribute(session_, component, attributeId, buffer.data(), &size);
      if (result != nCfgApi::kBufferTooSmall) break;
      if (round == kMaxBufferRounds) {
        GiveUpGrowing(result, status);
        return;
      }
    }
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    return;
  }
  CheckResult(result, status);
  if (HoldsError(status)) return;
  try {
    out.assign(buffer.data(), BoundedLength(buffer.data(), std::min(size, capacity)));
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

uint32_t cCfgApiWrapper::GetU32Attribute(uint64_t component, uint32_t attributeId, tStatus& status) {
  if (HoldsError(status)) return 0;
  nQXKAVO000::tCriticalSectionHold hold(statusLock_);
  uint32_t value = 0;
  uint32_t size = sizeof value;
  CheckResult(entries_.GetAttribute(session_, component, attributeId, &value, &size), status);
  return HoldsError(status) ? 0 : value;
}

}  // namespace nQXHALVEK100
