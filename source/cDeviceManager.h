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
#include "qxkavo/quarks/osSync.h"
#include "source/iDevice.h"

namespace nQXHALVEK100 {

// The handle for a new session: 1 for an empty table, else one more than the
// largest open handle; once that would wrap to 0, the lowest free handle.
uint32_t ChooseSessionHandle(const std::map<uint32_t, iDevice*>& sessions);

class cDeviceManager {
 public:
  // A device borrowed for one attribute call. The reference it holds keeps
  // the device alive even when its last session is closed meanwhile.
  class tDeviceCall {
   public:
    tDeviceCall(cDeviceManager& manager, iDevice* device) : manager_(manager), device_(device) {}
    ~tDeviceCall();
    tDeviceCall(const tDeviceCall&) = delete;
    tDeviceCall& operator=(const tDeviceCall&) = delete;
    iDevice* Device() const { return device_; }

   private:
    cDeviceManager& manager_;
    iDevice* device_;
  };

  cDeviceManager();
  ~cDeviceManager();
  cDeviceManager(const cDeviceManager&) = delete;
  cDeviceManager& operator=(const cDeviceManager&) = delete;

  static cDeviceManager& Instance();

  uint32_t OpenSession(const char* resourceName, uint32_t openOptions, tStatus& status);
  iDevice* GetDevice(uint32_t sessionHandle, tStatus& status);
  void CloseSession(uint32_t sessionHandle);

  // GetDevice for an attribute call: the device stays alive until the
  // returned call object is destroyed.
  tDeviceCall BeginDeviceCall(uint32_t sessionHandle, tStatus& status);

  // The configuration wrapper; null while no session is open.
  cCfgApiWrapper* GetCfgApi() const { return cfgApi_; }

 private:
  iDevice* FindSharedDevice(const char* resourceName, uint32_t openOptions, uint32_t* handle, tStatus& status);
  void DestroyCfgApi();
  void ReleaseCfgApiWhenIdle();
  void EndDeviceCall(iDevice* device);
  static void DropLiveReference(iDevice* device);

  cCfgApiWrapper* cfgApi_ = nullptr;
  std::map<uint32_t, iDevice*> sessions_;
  // The manager's lock: opens and closes hold it exclusively; session lookups
  // for attribute calls share it, so readings on different threads run side
  // by side.
  nQXKAVO000::tOsReadWriteLock* mutex_ = nullptr;
  tStatus constructionStatus_;
  uint32_t entryCount_ = 0;
  std::atomic<uint32_t> callsInFlight_{0};  // attribute calls running on any device
};

}  // namespace nQXHALVEK100
