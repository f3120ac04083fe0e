#include "source/cPxieStellarisChassisDevice.h"

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "source\\cPxieStellarisChassisDevice";
}

iDevice* CreateStellarisChassisDevice(const char*, uint32_t, tStatus& status) {
  if (!HoldsError(status)) QX_RECORD(status, -25002);
  return nullptr;
}

iDevice* CreateNetworkStellarisChassisDevice(const char*, uint32_t, tStatus& status) {
  if (!HoldsError(status)) QX_RECORD(status, -25002);
  return nullptr;
}

void DescribeStellarisChassis(const char*, std::list<std::string>&, tStatus&) {}

}  // namespace nQXHALVEK100
