// The process-wide session manager: maps session handles to devices, shares
// one device among the sessions that open the same resource with the same
// options, and owns the configuration library wrapper while any session is
// open.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "cfgapi/cCfgApiWrapper.h"
#include "pxidrivertools/StatusChainedAllocators.h"
#include "qxkavo/quarks/briefLock.h"
#include "qxkavo/quarks/osSync.h"
#include "source/iDevice.h"

namespace nQXHALVEK100 {

// The handle for a new session: 1 for an empty table, else one more than the
// largest open handle; once that would wrap to 0, the lowest free handle.
uint32_t ChooseSessionHandle(const std::map<uint32_t, iDevice*>& sessions);

class cDeviceManager {
 public:
  // A device borrowed for one attribute call. The references it holds keep
  // the device and the configuration wrapper alive even when the last session
  // is closed meanwhile.
  class tDeviceCall {
   public:
    tDeviceCall(cDeviceManager& manager, iDevice* device, uint32_t shard)
        : manager_(manager), device_(device), shard_(shard) {}
    ~tDeviceCall();
    tDeviceCall(const tDeviceCall&) = delete;
    tDeviceCall& operator=(const tDeviceCall&) = delete;
    iDevice* Device() const { return device_; }

   private:
    cDeviceManager& manager_;
    iDevice* device_;
    uint32_t shard_;  // where the call's reference on the device is counted
  };

  cDeviceManager();
  ~cDeviceManager();
  cDeviceManager(const cDeviceManager&) = delete;
  cDeviceManager& operator=(const cDeviceManager&) = delete;

  static cDeviceManager& Instance();

  uint32_t OpenSession(const char* resourceName, uint32_t openOptions, tStatus& status);
  void CloseSession(uint32_t sessionHandle);

  // The session's device for an attribute call: it stays alive until the
  // returned call object is destroyed. QXHALVEK_ERROR_UNKNOWN_SESSION (and
  // no device) for a handle that is not open.
  tDeviceCall BeginDeviceCall(uint32_t sessionHandle, tStatus& status);

  // The configuration wrapper; null while no session is open and no call runs.
  cCfgApiWrapper* GetCfgApi() const { return cfgApi_.load(std::memory_order_acquire); }

 private:
  // The session table as an open or close reads it, under the session mutex:
  // every change of the table is made under that mutex as well, so no hold
  // of the table lock is needed to read it.
  const std::map<uint32_t, iDevice*>& SessionsOfOpenOrClose() const QX_REQUIRES(*sessionMutex_)
      QX_NO_THREAD_SAFETY_ANALYSIS {
    return sessions_;
  }
  iDevice* FindSharedDevice(const char* resourceName, uint32_t openOptions, uint32_t* handle, tStatus& status)
      QX_REQUIRES(*sessionMutex_);
  iDevice* FindInTable(uint32_t sessionHandle, tStatus& status) QX_REQUIRES_SHARED(tableLock_);
  bool HoldCfgApiForTable(tStatus& status) QX_REQUIRES(*sessionMutex_);
  bool DropCfgApiHold();
  void DestroyCfgApi(cCfgApiWrapper* cfgApi) QX_REQUIRES(*sessionMutex_);
  void EndDeviceCall(iDevice* device, uint32_t shard);
  void RetireDevice(iDevice* device) QX_REQUIRES(*sessionMutex_);
  cCfgApiWrapper* DestroyDevice(iDevice* device);

  // Holders of the configuration wrapper: the session table while it has an
  // entry (or an open is filling it) and every device that left the table
  // while calls on it were still running. Whoever drops the last hold
  // destroys the wrapper, under the session mutex, where it is also made.
  std::atomic<cCfgApiWrapper*> cfgApi_{nullptr};
  std::atomic<uint32_t> cfgApiHolds_{0};
  // Changed only while both locks are held (the session mutex for the open
  // or close, the table lock while the entry is linked or unlinked), so an
  // open or close may read it under the session mutex alone.
  std::map<uint32_t, iDevice*> sessions_ QX_GUARDED_BY(tableLock_);
  // Serialises opens and closes, with the device creation, the configuration
  // library calls and the device destruction they make. Attribute calls never
  // take it.
  nQXKAVO000::tOsMutex* sessionMutex_ = nullptr;
  // Guards the session table itself: an open or close holds it exclusively
  // only while it links or unlinks an entry (no allocation, no call out),
  // attribute-call lookups share it. A reading therefore never waits for the
  // slow part of an open or close, and readings on several threads write no
  // shared memory (the lock's and the device's counts are per thread).
  nQXKAVO000::tBriefReadWriteLock tableLock_;
  tStatus constructionStatus_;
  uint32_t entryCount_ QX_GUARDED_BY(*sessionMutex_) = 0;
};

}  // namespace nQXHALVEK100
