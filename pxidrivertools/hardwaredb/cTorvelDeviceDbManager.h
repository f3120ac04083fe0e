// The process-wide description database: finds hardware descriptions by
// kind, vendor and model.
#pragma once

#include "pxidrivertools/StatusChainedAllocators.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

class cTorvelDeviceDbManager {
 public:
  virtual ~cTorvelDeviceDbManager() = default;

  // Creates the instance at library attach unless it exists; records -52000
  // when it cannot be allocated.
  static void CreateInstance(tStatus& status);
  // Destroys the instance at library detach and clears the global pointer.
  static void DestroyInstance();
  // -313328 when no instance exists.
  static void GetInstance(cTorvelDeviceDbManager** out, tStatus& status);
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
