#include "source/cDeviceManager.h"

#include <new>
#include <string>

#include "pxidrivertools/StringUtil.h"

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
  void* memory = NewWithStatus(sizeof(nQXKAVO000::tOsReadWriteLock), local);
  if (memory != nullptr) {
    mutex_ = new (memory) nQXKAVO000::tOsReadWriteLock();
    if (!mutex_->Create()) QX_RECORD(local, -52000);
  }
  if (HoldsError(local)) MergeStatus(constructionStatus_, local);
}

cDeviceManager::~cDeviceManager() {
  for (auto& entry : sessions_) delete entry.second;
  sessions_.clear();
  delete mutex_;
}

cDeviceManager::tDeviceCall::~tDeviceCall() {
  if (device_ != nullptr) manager_.EndDeviceCall(device_);
}

uint32_t cDeviceManager::OpenSession(const char* resourceName, uint32_t openOptions, tStatus& status) {
  if (HoldsError(constructionStatus_)) {
    MergeStatus(status, constructionStatus_);
    return 0;
  }
  if (HoldsError(status)) return 0;
  nQXKAVO000::tExclusiveHold hold(*mutex_);

  // A wrapper may outlive the last session while attribute calls still run.
  if (entryCount_ == 0 && cfgApi_ == nullptr) {
    cfgApi_ = NewObjectWithStatus<cCfgApiWrapper>(status);
    if (HoldsError(status)) {
      DestroyCfgApi();
      return 0;
    }
  }

  std::string upperName;
  try {
    upperName = nQxPxiDriverTools_1_0::ToUpperAscii(resourceName);
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, -52000);
  }

  uint32_t handle = 0;
  if (!HoldsError(status) && FindSharedDevice(resourceName, openOptions, &handle, status) != nullptr) return handle;

  iDevice* device = HoldsError(status) ? nullptr : CreateDevice(upperName.c_str(), openOptions, status);
  if (HoldsError(status) || device == nullptr) {
    if (entryCount_ == 0) ReleaseCfgApiWhenIdle();
    if (device == nullptr && !HoldsError(status)) QX_RECORD(status, -25004);
    delete device;
    return 0;
  }

  handle = ChooseSessionHandle(sessions_);
  try {
    sessions_.emplace(handle, device);
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, -52000);
    delete device;
    if (entryCount_ == 0) ReleaseCfgApiWhenIdle();
    return 0;
  }
  ++entryCount_;
  return handle;
}

// The reuse scan: a device whose own resource name equals the caller's name
// in any letter case and whose open options are equal.
iDevice* cDeviceManager::FindSharedDevice(const char* resourceName, uint32_t openOptions, uint32_t* handle,
                                          tStatus& status) {
  for (auto& entry : sessions_) {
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

iDevice* cDeviceManager::GetDevice(uint32_t sessionHandle, tStatus& status) {
  if (HoldsError(constructionStatus_)) {
    MergeStatus(status, constructionStatus_);
    return nullptr;
  }
  if (HoldsError(status)) return nullptr;
  nQXKAVO000::tSharedHold hold(*mutex_);
  const auto found = sessions_.find(sessionHandle);
  if (found == sessions_.end()) {
    QX_RECORD(status, -25003);
    return nullptr;
  }
  return found->second;
}

cDeviceManager::tDeviceCall cDeviceManager::BeginDeviceCall(uint32_t sessionHandle, tStatus& status) {
  if (HoldsError(constructionStatus_)) {
    MergeStatus(status, constructionStatus_);
    return tDeviceCall(*this, nullptr);
  }
  if (HoldsError(status)) return tDeviceCall(*this, nullptr);
  nQXKAVO000::tSharedHold hold(*mutex_);
  const auto found = sessions_.find(sessionHandle);
  if (found == sessions_.end()) {
    QX_RECORD(status, -25003);
    return tDeviceCall(*this, nullptr);
  }
  found->second->liveReferences_.fetch_add(1, std::memory_order_relaxed);
  callsInFlight_.fetch_add(1, std::memory_order_relaxed);
  return tDeviceCall(*this, found->second);
}

void cDeviceManager::DropLiveReference(iDevice* device) {
  if (device->liveReferences_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete device;
}

// Ends a call without the manager's mutex, so that readings on different
// threads do not queue behind each other. A device whose last session was
// closed during the call is destroyed by the call that finishes last, and with
// the last call a configuration wrapper that no session needs any more.
void cDeviceManager::EndDeviceCall(iDevice* device) {
  DropLiveReference(device);
  if (callsInFlight_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  nQXKAVO000::tExclusiveHold hold(*mutex_);
  if (entryCount_ == 0) ReleaseCfgApiWhenIdle();
}

void cDeviceManager::CloseSession(uint32_t sessionHandle) {
  if (sessionHandle == 0 || HoldsError(constructionStatus_)) return;
  nQXKAVO000::tExclusiveHold hold(*mutex_);
  const auto found = sessions_.find(sessionHandle);
  if (found != sessions_.end()) {
    iDevice* device = found->second;
    if (--device->referenceCount_ == 0) {
      sessions_.erase(found);
      --entryCount_;
      // The device goes before the configuration wrapper it may still use.
      DropLiveReference(device);
    }
  }
  if (entryCount_ == 0) ReleaseCfgApiWhenIdle();
}

void cDeviceManager::ReleaseCfgApiWhenIdle() {
  if (callsInFlight_.load(std::memory_order_acquire) == 0) DestroyCfgApi();
}

void cDeviceManager::DestroyCfgApi() {
  delete cfgApi_;
  cfgApi_ = nullptr;
}

}  // namespace nQXHALVEK100
