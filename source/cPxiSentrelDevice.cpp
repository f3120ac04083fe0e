#include "source/cPxiSentrelDevice.h"

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "source\\cPxiSentrelDevice";
}

iDevice* CreateSentrelDevice(const char*, uint32_t, tStatus& status) {
  if (!HoldsError(status)) QX_RECORD(status, -25002);
  return nullptr;
}

void DescribeSentrelDevices(const char*, std::list<std::string>&, tStatus&) {}

}  // namespace nQXHALVEK100
