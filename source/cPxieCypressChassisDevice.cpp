#include "source/cPxieCypressChassisDevice.h"

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "source\\cPxieCypressChassisDevice";
}

iDevice* CreateCypressChassisDevice(const char*, uint32_t, tStatus& status) {
  if (!HoldsError(status)) QX_RECORD(status, -25002);
  return nullptr;
}

void DescribeCypressChassis(const char*, std::list<std::string>&, tStatus&) {}

}  // namespace nQXHALVEK100
