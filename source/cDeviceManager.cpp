#include "source/cDeviceManager.h"

#include <new>
#include <string>

#include "pxidrivertools/StringUtil.h"
#include "qxhalvek.h"

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "source\\cDeviceManager";

}  // namespace

// The one session manager; built first among the library's static objects
// and destroyed last.
cDeviceManager gDeviceManager;

cDeviceManager& cDeviceManager::Instance() { return gDeviceManager; }

cDeviceManager::cDeviceManager() : constructionStatus_(FreshStatus()) {
  tStatus local = FreshStatus();
  sessionMutex_ = NewObjectWithStatusNoArgs<nQXKAVO000::tOsMutex>(local);
  if (sessionMutex_ != nullptr && !sessionMutex_->Create()) QX_RECORD(local, QXHALVEK_ERROR_OUT_OF_MEMORY);
  if (HoldsError(local)) MergeStatus(constructionStatus_, local);
}

cDeviceManager::~cDeviceManager() {
  for (auto& entry : sessions_) delete entry.second;
  sessions_.clear();
  delete sessionMutex_;
}

cDeviceManager::tDeviceCall::~tDeviceCall() {
  if (device_ != nullptr) manager_.EndDeviceCall(device_, shard_);
}

uint32_t cDeviceManager::OpenSession(const char* resourceName, uint32_t openOptions, tStatus& status) {
  if (HoldsError(constructionStatus_)) {
    MergeStatus(status, constructionStatus_);
    return 0;
  }
  if (HoldsError(status)) return 0;
  nQXKAVO000::tMutexHold hold(*sessionMutex_);

  // The open that may become the first session holds the wrapper for the
  // table; the hold is dropped again when the open fails.
  const bool tableWasEmpty = entryCount_ == 0;
  if (tableWasEmpty && !HoldCfgApiForTable(status)) return 0;

  std::string upperName;
  try {
    upperName = nQxPxiDriverTools_1_0::ToUpperAscii(resourceName);
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }

  uint32_t handle = 0;
  if (!HoldsError(status) && FindSharedDevice(resourceName, openOptions, &handle, status) != nullptr) return handle;

  iDevice* device = HoldsError(status) ? nullptr : CreateDevice(upperName.c_str(), openOptions, status);
  if (HoldsError(status) || device == nullptr) {
    if (device == nullptr && !HoldsError(status)) QX_RECORD(status, QXHALVEK_ERROR_INVALID_ARGUMENT);
    delete device;
    if (tableWasEmpty && DropCfgApiHold()) DestroyCfgApi(GetCfgApi());
    return 0;
  }

  handle = ChooseSessionHandle(SessionsOfOpenOrClose());
  try {
    // The entry is allocated before the table is locked and linked under it.
    std::map<uint32_t, iDevice*> staging;
    staging.emplace(handle, device);
    auto entry = staging.extract(staging.begin());
    nQXKAVO000::tBriefExclusiveHold tableHold(tableLock_);
    sessions_.insert(std::move(entry));
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    delete device;
    if (tableWasEmpty && DropCfgApiHold()) DestroyCfgApi(GetCfgApi());
    return 0;
  }
  ++entryCount_;
  return handle;
}

// Takes the session table's hold on the configuration wrapper. A wrapper that
// running calls still hold serves again; with no holder left a new one is
// made (the old one, if any, is being destroyed by the call that let it go).
bool cDeviceManager::HoldCfgApiForTable(tStatus& status) {
  if (cfgApiHolds_.fetch_add(1, std::memory_order_acq_rel) != 0) return true;
  cCfgApiWrapper* created = NewObjectWithStatus<cCfgApiWrapper>(status);
  if (HoldsError(status)) {
    delete created;
    cfgApiHolds_.fetch_sub(1, std::memory_order_acq_rel);
    return false;
  }
  cfgApi_.store(created, std::memory_order_release);
  return true;
}

// Drops one hold on the wrapper; true when it was the last, and the caller
// then destroys the wrapper.
bool cDeviceManager::DropCfgApiHold() { return cfgApiHolds_.fetch_sub(1, std::memory_order_acq_rel) == 1; }

// Under the session mutex, as the wrapper's creation is, so that the
// library's Finalize never overlaps an open's Initialize. The field keeps a
// newer wrapper that an open has made meanwhile.
void cDeviceManager::DestroyCfgApi(cCfgApiWrapper* cfgApi) {
  cCfgApiWrapper* expected = cfgApi;
  cfgApi_.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  delete cfgApi;
}

// The reuse scan: a device whose own resource name equals the caller's name
// in any letter case and whose open options are equal.
iDevice* cDeviceManager::FindSharedDevice(const char* resourceName, uint32_t openOptions, uint32_t* handle,
                                          tStatus& status) {
  for (const auto& entry : SessionsOfOpenOrClose()) {
    iDevice* device = entry.second;
    std::string name;
    device->GetResourceName(name, status);
    if (HoldsError(status)) {
      ClearStatus(status);
      continue;
    }
    if (nQxPxiDriverTools_1_0::EqualIgnoringAsciiCase(name, resourceName) && device->openOptions_ == openOptions) {
      ++device->referenceCount_;
      *handle = entry.first;
      return device;
    }
  }
  return nullptr;
}

// Numbers are never reused while a higher one is open; a successful open
// never returns 0, the value of a failed one.
uint32_t ChooseSessionHandle(const std::map<uint32_t, iDevice*>& sessions) {
  if (sessions.empty()) return 1;
  const uint32_t largest = sessions.rbegin()->first;
  if (largest != UINT32_MAX) return largest + 1;
  uint32_t candidate = 1;
  for (const auto& entry : sessions) {
    if (entry.first != candidate) break;
    ++candidate;
  }
  return candidate;
}

iDevice* cDeviceManager::FindInTable(uint32_t sessionHandle, tStatus& status) {
  const auto found = sessions_.find(sessionHandle);
  if (found != sessions_.end()) return found->second;
  QX_RECORD(status, QXHALVEK_ERROR_UNKNOWN_SESSION);
  return nullptr;
}

// The reference is taken under the table's hold, so the device is still in
// the table and its reference not yet retired. While the device is in the
// table, the table's hold keeps the wrapper alive for the call.
cDeviceManager::tDeviceCall cDeviceManager::BeginDeviceCall(uint32_t sessionHandle, tStatus& status) {
  if (HoldsError(constructionStatus_)) {
    MergeStatus(status, constructionStatus_);
    return tDeviceCall(*this, nullptr, 0);
  }
  if (HoldsError(status)) return tDeviceCall(*this, nullptr, 0);
  nQXKAVO000::tBriefSharedHold hold(tableLock_);
  iDevice* device = FindInTable(sessionHandle, status);
  if (device == nullptr) return tDeviceCall(*this, nullptr, 0);
  return tDeviceCall(*this, device, device->liveReferences_.Take());
}

// Ends a call without any lock. A device whose last session was closed during
// the call is destroyed by the call that finishes last; if that was the last
// hold on the wrapper, the call takes the session mutex to destroy it. That
// happens once, when the last session is gone, so readings of open sessions
// never wait for it.
void cDeviceManager::EndDeviceCall(iDevice* device, uint32_t shard) {
  if (!device->liveReferences_.Drop(shard)) return;
  cCfgApiWrapper* cfgApi = DestroyDevice(device);
  if (!DropCfgApiHold()) return;
  nQXKAVO000::tMutexHold hold(*sessionMutex_);
  DestroyCfgApi(cfgApi);
}

// Drops the table's reference on a device just taken out of the table. Calls
// still running on it keep it, and with it the wrapper they may use, until
// the last of them ends.
void cDeviceManager::RetireDevice(iDevice* device) {
  device->cfgApiForCalls_ = GetCfgApi();
  cfgApiHolds_.fetch_add(1, std::memory_order_acq_rel);
  if (!device->liveReferences_.Retire()) return;
  cCfgApiWrapper* cfgApi = DestroyDevice(device);
  if (DropCfgApiHold()) DestroyCfgApi(cfgApi);
}

// The device goes before the configuration wrapper it may still use, whose
// hold it returns.
cCfgApiWrapper* cDeviceManager::DestroyDevice(iDevice* device) {
  cCfgApiWrapper* cfgApi = device->cfgApiForCalls_;
  delete device;
  return cfgApi;
}

void cDeviceManager::CloseSession(uint32_t sessionHandle) {
  if (sessionHandle == 0 || HoldsError(constructionStatus_)) return;
  nQXKAVO000::tMutexHold hold(*sessionMutex_);
  const auto found = SessionsOfOpenOrClose().find(sessionHandle);
  if (found == SessionsOfOpenOrClose().end()) return;
  iDevice* device = found->second;
  if (--device->referenceCount_ != 0) return;
  std::map<uint32_t, iDevice*>::node_type entry;
  {
    nQXKAVO000::tBriefExclusiveHold tableHold(tableLock_);
    entry = sessions_.extract(found);
  }
  --entryCount_;
  RetireDevice(device);
  if (entryCount_ == 0 && DropCfgApiHold()) DestroyCfgApi(GetCfgApi());
}

}  // namespace nQXHALVEK100
