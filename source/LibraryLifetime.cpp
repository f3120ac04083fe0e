#include "source/LibraryLifetime.h"

#include "pxidrivertools/StatusChainedAllocators.h"
#include "pxidrivertools/hardwaredb/cTorvelDeviceDbManager.h"

namespace nQXHALVEK100 {

bool AttachProcess() {
  tStatus local = FreshStatus();
  nQxPxiDriverTools_1_0::cTorvelDeviceDbManager::CreateInstance(local);
  return !HoldsError(local);
}

void DetachProcess() { nQxPxiDriverTools_1_0::cTorvelDeviceDbManager::DestroyInstance(); }

}  // namespace nQXHALVEK100
