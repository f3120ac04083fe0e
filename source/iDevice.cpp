#include "source/iDevice.h"

#include <new>
#include <utility>

#include "include/qxhalvek.h"

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "source\\iDevice";

std::atomic<tDeviceTypeRegistration*> gRegistryHead{nullptr};

// Sets link to record if it is still null; when it is not, seen gets what
// link holds.
bool CompareAndSwapNull(std::atomic<tDeviceTypeRegistration*>& link, tDeviceTypeRegistration* record,
                        tDeviceTypeRegistration*& seen) {
  seen = nullptr;
  return link.compare_exchange_strong(seen, record, std::memory_order_acq_rel);
}
}  // namespace

uint32_t iDevice::GroupCount(tGroup, tStatus&) { return 0; }

// The row serving the identifier for the value type, in the class's table
// and then its base tables. Null when there is none, with the code that
// tAttributeTable describes.
const tAttribute* iDevice::FindAttribute(uint32_t attributeId, tValueType type, bool set, tStatus& status) const {
  const tAttributeTable* own = Attributes();
  const uint8_t served = own == nullptr ? 0 : set ? own->servedSets : own->servedGets;
  if ((served & static_cast<uint8_t>(type)) == 0) {
    QX_RECORD(status, QXHALVEK_ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  for (const tAttributeTable* table = own; table != nullptr; table = table->base) {
    for (size_t row = 0; row < table->count; ++row) {
      const tAttribute& attribute = table->rows[row];
      if (attribute.id == attributeId && attribute.type == type && (!set || attribute.write != nullptr)) {
        return &attribute;
      }
    }
  }
  QX_RECORD(status, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
  return nullptr;
}

bool iDevice::IndexInGroup(tGroup group, uint32_t index, tStatus& status) {
  if (group == tGroup::kNone) return true;
  const uint32_t count = group == tGroup::kFirstOnly ? 1 : GroupCount(group, status);
  if (HoldsError(status)) return false;
  if (index >= count) {
    QX_RECORD(status, QXHALVEK_ERROR_INVALID_ARGUMENT);
    return false;
  }
  return true;
}

template <typename tValue>
void iDevice::Get(uint32_t attributeId, uint32_t index, tValueType type, tValue* value, tStatus& status) {
  if (HoldsError(status)) return;
  const tAttribute* attribute = FindAttribute(attributeId, type, false, status);
  if (attribute == nullptr || !IndexInGroup(attribute->group, index, status)) return;
  try {
    if (attribute->output == tOutput::kAsRead) {
      attribute->read(*this, index, value, status);
      return;
    }
    tValue result{};
    attribute->read(*this, index, &result, status);
    if (!HoldsError(status)) *value = std::move(result);
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

void iDevice::Set(uint32_t attributeId, uint32_t index, tValueType type, const void* value, tStatus& status) {
  if (HoldsError(status)) return;
  const tAttribute* attribute = FindAttribute(attributeId, type, true, status);
  if (attribute == nullptr) return;
  if (value == nullptr) {
    QX_RECORD(status, QXHALVEK_ERROR_INVALID_ARGUMENT);
    return;
  }
  if (!IndexInGroup(attribute->group, index, status)) return;
  try {
    attribute->write(*this, index, value, status);
  } catch (const std::bad_alloc&) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

void iDevice::GetSTR(uint32_t attributeId, uint32_t index, std::string& value, tStatus& status) {
  Get(attributeId, index, tValueType::kSTR, &value, status);
}
void iDevice::GetU64(uint32_t attributeId, uint32_t index, uint64_t* value, tStatus& status) {
  Get(attributeId, index, tValueType::kU64, value, status);
}
void iDevice::GetU32(uint32_t attributeId, uint32_t index, uint32_t* value, tStatus& status) {
  Get(attributeId, index, tValueType::kU32, value, status);
}
void iDevice::GetD64(uint32_t attributeId, uint32_t index, double* value, tStatus& status) {
  Get(attributeId, index, tValueType::kD64, value, status);
}
void iDevice::SetSTR(uint32_t attributeId, uint32_t index, const char* value, tStatus& status) {
  Set(attributeId, index, tValueType::kSTR, value, status);
}
void iDevice::SetU64(uint32_t attributeId, uint32_t index, const uint64_t* value, tStatus& status) {
  Set(attributeId, index, tValueType::kU64, value, status);
}
void iDevice::SetU32(uint32_t attributeId, uint32_t index, const uint32_t* value, tStatus& status) {
  Set(attributeId, index, tValueType::kU32, value, status);
}
void iDevice::SetD64(uint32_t attributeId, uint32_t index, const double* value, tStatus& status) {
  Set(attributeId, index, tValueType::kD64, value, status);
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
      QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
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
    if (local.code == QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE) continue;
    if (HoldsError(local)) {
      MergeStatus(status, local);
      return nullptr;
    }
    if (device != nullptr) return device;  // the winning type's warnings are not passed on
  }
  return nullptr;
}

}  // namespace nQXHALVEK100
