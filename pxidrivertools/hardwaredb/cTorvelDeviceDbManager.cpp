#include "pxidrivertools/hardwaredb/cTorvelDeviceDbManager.h"

#include <new>

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {
constexpr char kThisSourceFile[] = "hardwaredb\\cTorvelDeviceDbManager";
cTorvelDeviceDbManager* gInstance = nullptr;
}  // namespace

void cTorvelDeviceDbManager::CreateInstance(tStatus& status) {
  if (gInstance != nullptr) return;
  gInstance = NewObjectWithStatusNoArgs<cTorvelDeviceDbManager>(status);
}

void cTorvelDeviceDbManager::DestroyInstance() {
  delete gInstance;
  gInstance = nullptr;
}

void cTorvelDeviceDbManager::GetInstance(cTorvelDeviceDbManager** out, tStatus& status) {
  if (HoldsError(status)) return;
  if (gInstance == nullptr) {
    QX_RECORD(status, -313328);
    return;
  }
  *out = gInstance;
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
