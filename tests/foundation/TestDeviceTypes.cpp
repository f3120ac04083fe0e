#include "tests/foundation/TestDeviceTypes.h"

#include <cstring>

namespace qxtest {

std::atomic<int> gLiveTestDevices{0};
std::atomic<int> gShadowedTypeCalls{0};
std::function<void()> gBlockingHook;
std::function<void(tGateStep)> gGateHook;

namespace {
using nQXHALVEK100::iDevice;
using nQXHALVEK100::tDeviceTypeRegistration;
using nQXHALVEK100::tDeviceTypeRegistrar;
using nQXHALVEK100::tStatus;
constexpr char kThisSourceFile[] = "tests\\TestDeviceTypes";

bool StartsWith(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

class tTestDevice : public iDevice {
 public:
  tTestDevice(const char* name, uint32_t openOptions) : iDevice(0, openOptions), name_(name) {
    const std::string lowerSuffix = "#LOWER";
    if (name_.size() >= lowerSuffix.size() &&
        name_.compare(name_.size() - lowerSuffix.size(), lowerSuffix.size(), lowerSuffix) == 0) {
      for (char& c : name_) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    gated_ = StartsWith(name, "TESTGATE");
    ++gLiveTestDevices;
  }
  ~tTestDevice() override {
    if (gated_ && gGateHook) gGateHook(tGateStep::kDestroy);
    --gLiveTestDevices;
  }

  void GetResourceName(std::string& name, tStatus& status) override {
    if (!nQXHALVEK100::HoldsError(status)) name = name_;
  }

  void GetU32(uint32_t attributeId, uint32_t index, uint32_t* value, tStatus& status) override {
    if (nQXHALVEK100::HoldsError(status)) return;
    switch (attributeId) {
      case kTestU32:
        *value = 42 + index;
        return;
      case kTestWarningU32:
        *value = 7;
        QX_RECORD(status, QXHALVEK_WARNING_CHASSIS_NAME_SKIPPED);
        return;
      case kTestBlocking:
        if (gBlockingHook) gBlockingHook();
        *value = 99;
        return;
      case kTestWork:
        *value = Work(index, 2000);
        return;
      case kTestCheapWork:
        *value = Work(index, 140);
        return;
      case kTestSetU32:
        *value = stored_;
        return;
      default:
        QX_RECORD(status, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
    }
  }

  void SetU32(uint32_t attributeId, uint32_t, const uint32_t* value, tStatus& status) override {
    if (nQXHALVEK100::HoldsError(status)) return;
    if (attributeId != kTestSetU32) {
      QX_RECORD(status, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
      return;
    }
    stored_ = *value;
  }

  void GetSTR(uint32_t attributeId, uint32_t index, std::string& value, tStatus& status) override {
    if (nQXHALVEK100::HoldsError(status)) return;
    if (attributeId != kTestText || index == 0xFFFF) {
      QX_RECORD(status, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
      return;
    }
    value.clear();
    for (uint32_t i = 0; i < index; ++i) value.push_back(static_cast<char>('a' + i % 26));
  }

 private:
  // A fixed amount of arithmetic standing in for a device reading.
  static uint32_t Work(uint32_t seed, int rounds) {
    uint32_t x = seed + 1;
    for (int i = 0; i < rounds; ++i) x = x * 1664525u + 1013904223u;
    return x;
  }

  std::string name_;
  uint32_t stored_ = 0;
  bool gated_ = false;
};

iDevice* CreateTestDevice(const char* name, uint32_t openOptions, tStatus& status) {
  if (!StartsWith(name, "TEST")) {
    QX_RECORD(status, QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
    return nullptr;
  }
  if (StartsWith(name, "TESTGATE") && gGateHook) gGateHook(tGateStep::kCreate);
  return new tTestDevice(name, openOptions);
}

iDevice* CreateWarningDevice(const char* name, uint32_t openOptions, tStatus& status) {
  if (!StartsWith(name, "WARN")) {
    QX_RECORD(status, QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
    return nullptr;
  }
  QX_RECORD(status, QXHALVEK_WARNING_CHASSIS_CMC_SKIPPED);
  return new tTestDevice(name, openOptions);
}

iDevice* CreateNothing(const char* name, uint32_t, tStatus& status) {
  if (!StartsWith(name, "NULL")) QX_RECORD(status, QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
  return nullptr;
}

iDevice* CreateFailing(const char* name, uint32_t, tStatus& status) {
  QX_RECORD(status,
            StartsWith(name, "FAIL") ? QXHALVEK_ERROR_UNUSABLE_HARDWARE_DATA : QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
  return nullptr;
}

iDevice* CreateShadowed(const char* name, uint32_t openOptions, tStatus& status) {
  if (!StartsWith(name, "SHADOWED")) {
    QX_RECORD(status, QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
    return nullptr;
  }
  return new tTestDevice(name, openOptions);
}

iDevice* CreateShadowing(const char*, uint32_t, tStatus& status) {
  ++gShadowedTypeCalls;  // never asked: its priority is taken by the earlier record
  QX_RECORD(status, QXHALVEK_ERROR_UNUSABLE_HARDWARE_DATA);
  return nullptr;
}

void DescribeNothing(const char*, std::list<std::string>&, tStatus&) {}

tDeviceTypeRegistration gTestType = {nullptr, &CreateTestDevice, &DescribeNothing, 10};
tDeviceTypeRegistration gWarningType = {nullptr, &CreateWarningDevice, &DescribeNothing, 11};
tDeviceTypeRegistration gNullType = {nullptr, &CreateNothing, &DescribeNothing, 12};
tDeviceTypeRegistration gShadowedType = {nullptr, &CreateShadowed, &DescribeNothing, 13};
tDeviceTypeRegistration gShadowingType = {nullptr, &CreateShadowing, &DescribeNothing, 13};
tDeviceTypeRegistration gFailingType = {nullptr, &CreateFailing, &DescribeNothing, 14};

const tDeviceTypeRegistrar gRegistrars[] = {
    tDeviceTypeRegistrar(&gTestType),     tDeviceTypeRegistrar(&gWarningType),   tDeviceTypeRegistrar(&gNullType),
    tDeviceTypeRegistrar(&gShadowedType), tDeviceTypeRegistrar(&gShadowingType), tDeviceTypeRegistrar(&gFailingType),
};
}  // namespace

}  // namespace qxtest
