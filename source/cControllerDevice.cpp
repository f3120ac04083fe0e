#include "source/cControllerDevice.h"

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "source\\cControllerDevice";
}

iDevice* CreateControllerDevice(const char*, uint32_t, tStatus& status) {
  if (!HoldsError(status)) QX_RECORD(status, -25002);
  return nullptr;
}

void DescribeControllers(const char*, std::list<std::string>&, tStatus&) {}

}  // namespace nQXHALVEK100
