#include "source/iDevice.h"

#include <new>

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "source\\iDevice";
constexpr int32_t kNotImplemented = -52002;

std::atomic<tDeviceTypeRegistration*> gRegistryHead{nullptr};

// Swings link from null to record; on failure seen holds what link holds.
bool CompareAndSwapNull(std::atomic<tDeviceTypeRegistration*>& link, tDeviceTypeRegistration* record,
                        tDeviceTypeRegistration*& seen) {
  seen = nullptr;
  return link.compare_exchange_strong(seen, record, std::memory_order_acq_rel);
}
}  // namespace

void iDevice::GetSTR(uint32_t, uint32_t, std::string&, tStatus& status) {
  if (!HoldsError(status)) QX_RECORD(status, kNotImplemented);
}
void iDevice::GetU64(uint32_t, uint32_t, uint64_t*, tStatus& status) {
  if (!HoldsError(status)) QX_RECORD(status, kNotImplemented);
}
void iDevice::GetU32(uint32_t, uint32_t, uint32_t*, tStatus& status) {
  if (!HoldsError(status)) QX_RECORD(status, kNotImplemented);
}
void iDevice::GetD64(uint32_t, uint32_t, double*, tStatus& status) {
  if (!HoldsError(status)) QX_RECORD(status, kNotImplemented);
}
void iDevice::SetSTR(uint32_t, uint32_t, const char*, tStatus& status) {
  if (!HoldsError(status)) QX_RECORD(status, kNotImplemented);
}
void iDevice::SetU64(uint32_t, uint32_t, const uint64_t*, tStatus& status) {
  if (!HoldsError(status)) QX_RECORD(status, kNotImplemented);
}
void iDevice::SetU32(uint32_t, uint32_t, const uint32_t*, tStatus& status) {
  if (!HoldsError(status)) QX_RECORD(status, kNotImplemented);
}
void iDevice::SetD64(uint32_t, uint32_t, const double*, tStatus& status) {
  if (!HoldsError(status)) QX_RECORD(status, kNotImplemented);
}

void Register(tDeviceTypeRegistration* registration) {
  tDeviceTypeRegistration* seen = nullptr;
  if (CompareAndSwapNull(gRegistryHead, registration, seen)) return;
  for (tDeviceTypeRegistration* node = seen; !CompareAndSwapNull(node->next, registration, seen);) {
    node = seen;
  }
}

tDeviceTypeRegistration* FirstRegistration() { return gRegistryHead.load(std::memory_order_acquire); }

void BuildTypeMap(std::map<uint32_t, tDeviceTypeRegistration*>& map, tStatus& status) {
  if (HoldsError(status)) return;
  for (tDeviceTypeRegistration* node = FirstRegistration(); node != nullptr; node = node->next.load(std::memory_order_acquire)) {
    try {
      map.emplace(node->priority, node);
    } catch (const std::bad_alloc&) {
      QX_RECORD(status, -52000);
    }
  }
}

iDevice* CreateDevice(const char* resourceName, uint32_t openOptions, tStatus& status) {
  std::map<uint32_t, tDeviceTypeRegistration*> map;
  BuildTypeMap(map, status);
  if (HoldsError(status)) return nullptr;
  for (const auto& entry : map) {
    tStatus local = FreshStatus();
    iDevice* device = entry.second->create(resourceName, openOptions, local);
    if (local.code == -25002) continue;
    if (HoldsError(local)) {
      MergeStatus(status, local);
      return nullptr;
    }
    if (device != nullptr) return device;  // a warning of the winner is dropped
  }
  return nullptr;
}

}  // namespace nQXHALVEK100
