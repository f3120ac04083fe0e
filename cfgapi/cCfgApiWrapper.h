// The PXI configuration library: one library session, the components of a
// kind, their string attributes, and failed calls turned into status records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cfgapi/CfgApiInterface.h"
#include "pxidrivertools/StatusChainedAllocators.h"
#include "qxkavo/quarks/library.h"
#include "qxkavo/quarks/osSync.h"

namespace nQXHALVEK100 {

class cCfgApiWrapper {
 public:
  // Entry points in the library's table order; all are required.
  struct tEntryTable {
    nCfgApi::tInitialize Initialize;
    nCfgApi::tFinalize Finalize;
    nQXKAVO000::tOsSymbol ReenumerateSystem;
    nQXKAVO000::tOsSymbol RegisterNotificationHandler;
    nQXKAVO000::tOsSymbol UnregisterNotificationHandler;
    nQXKAVO000::tOsSymbol FlushNotificationQueue;
    nQXKAVO000::tOsSymbol GetComponentCount;
    nCfgApi::tGetComponentList GetComponentList;
    nQXKAVO000::tOsSymbol CreatePxi1ControllerAndChassis;
    nQXKAVO000::tOsSymbol DeleteComponent;
    nQXKAVO000::tOsSymbol GetChassisOrControllerRoot;
    nQXKAVO000::tOsSymbol GetController;
    nQXKAVO000::tOsSymbol GetControllerFromChassis;
    nQXKAVO000::tOsSymbol IdentifyPxi1Controller;
    nCfgApi::tGetDeviceBusDevFunc GetDeviceBusDevFunc;
    nQXKAVO000::tOsSymbol GetChassis;
    nCfgApi::tGetContainingChassis GetContainingChassis;
    nQXKAVO000::tOsSymbol IdentifyPxi1Chassis;
    nQXKAVO000::tOsSymbol GetContainedPeripherals;
    nQXKAVO000::tOsSymbol GetChassisBusList;
    nQXKAVO000::tOsSymbol GetUpstreamVexoCard;
    nQXKAVO000::tOsSymbol GetDownstreamController;
    nQXKAVO000::tOsSymbol StartBatchUpdate;
    nQXKAVO000::tOsSymbol RevertBatchUpdate;
    nQXKAVO000::tOsSymbol FinishBatchUpdate;
    nQXKAVO000::tOsSymbol GetTriggerRoute;
    nQXKAVO000::tOsSymbol SetTriggerRoute;
    nQXKAVO000::tOsSymbol GetLineReservation;
    nQXKAVO000::tOsSymbol SetLineReservation;
    nCfgApi::tGetAttribute GetAttribute;
    nQXKAVO000::tOsSymbol SetAttribute;
    nCfgApi::tGetLastStatus GetLastStatus;
    nCfgApi::tClearStatus ClearStatus;
  };

  explicit cCfgApiWrapper(tStatus& status);
  ~cCfgApiWrapper();
  cCfgApiWrapper(const cCfgApiWrapper&) = delete;
  cCfgApiWrapper& operator=(const cCfgApiWrapper&) = delete;

  // Turns a failed call into the library's stored status, then clears it.
  // The library keeps one stored status for all its callers: a call and the
  // reading of its status must be made under the wrapper's lock, as the
  // calls below are, or another thread's call may take or clear it.
  void CheckResult(int32_t result, tStatus& status);

  void GetDeviceBusDevFunc(uint64_t component, uint8_t* bus, uint8_t* device, uint8_t* function, tStatus& status);
  uint64_t GetContainingChassis(uint64_t component, tStatus& status);

  void GetComponentList(uint32_t componentKind, std::vector<uint64_t>& components, tStatus& status);
  void GetStringAttribute(uint64_t component, uint32_t attributeId, std::string& out, tStatus& status);

  // The 32-bit attribute 275 of a component, read with a size of 4.
  uint32_t GetU32Attribute(uint64_t component, uint32_t attributeId, tStatus& status);

  uint64_t Session() const { return session_; }
  // The table itself, for tests that look at the library beside the
  // wrapper, one call at a time while no other thread uses the wrapper.
  const tEntryTable& Entries() const QX_NO_THREAD_SAFETY_ANALYSIS { return entries_; }

 private:
  // Ends a buffer-growing loop at its bound: the library's own status, or
  // -52003 when it stored none.
  void GiveUpGrowing(int32_t result, tStatus& status);

  uint64_t session_;
  nQXKAVO000::tLibrary library_;
  // Every call through the table may change the library's one stored
  // status, which the status lock guards: the table is used only while it is
  // held (and by the constructor and destructor, which no other thread can
  // overlap).
  tEntryTable entries_ QX_GUARDED_BY(statusLock_);
  // Held from a call until its stored status is taken; re-entrant, so that
  // a call's CheckResult takes it again.
  nQXKAVO000::tOsCriticalSection statusLock_;
};

}  // namespace nQXHALVEK100
