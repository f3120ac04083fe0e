#include <algorithm>
#include <iostream>

#include "qxhalvek.h"
#include "tools/halvekmon/Assessment.h"
#include "tools/halvekmon/AttributeReads.h"
#include "tools/halvekmon/Commands.h"
#include "tools/halvekmon/PartSession.h"
#include "tools/halvekmon/StatusText.h"
#include "tools/halvekmon/TextSafety.h"

namespace halvekmon {
namespace {

bool IsNetworkAddress(const tOptions& options, const std::string& resource) {
  for (const std::string& address : options.networkAddresses) {
    if (address == resource) return true;
  }
  return false;
}

std::string Quantity(const tFanSetting& setting, double value) {
  const std::string number = std::to_string(static_cast<uint64_t>(value));
  return setting.percent ? "setpoint " + number + " %" : "setting " + number;
}

// Writes one setting and reads it back: 0 done, 1 written but not read back,
// 3 not written.
int Apply(const tOptions& options, const tFanSetting& setting) {
  const std::string who = SafeText(setting.resource) + " fan " + std::to_string(setting.fan);
  uint32_t openOptions = options.openOptions;
  if (IsNetworkAddress(options, setting.resource)) openOptions |= QXHALVEK_OPEN_ALLOW_NETWORK;
  tPartSession session(setting.resource, openOptions);
  const int32_t opened = session.Open();
  if (!session.IsOpen()) {
    std::cerr << "halvekmon: " << SafeText(setting.resource) << ": cannot open: " << DescribeStatus(opened) << "\n";
    return kExitNothingRead;
  }
  const uint32_t attribute = setting.percent ? QXHALVEK_ATTR_FAN_SETPOINT_PERCENT : QXHALVEK_ATTR_FAN_SETTING;
  const int32_t written = QxHalvek_SetIndexedAttributeU32(session.Handle(), attribute, setting.fan, setting.value);
  if (written < 0) {
    std::cerr << "halvekmon: " << who << ": cannot write " << Quantity(setting, setting.value) << ": "
              << DescribeStatus(written) << "\n";
    return kExitNothingRead;
  }
  const tText name = ReadText(session.Handle(), QXHALVEK_ATTR_FAN_NAME, setting.fan);
  const tNumber readBack = ReadU32(session.Handle(), attribute, setting.fan);
  std::cout << who;
  if (name.Ok() && !name.value->empty()) std::cout << " (" << *name.value << ")";
  std::cout << ": wrote " << Quantity(setting, setting.value);
  if (!readBack.Ok()) {
    std::cout << ", reading back failed: " << DescribeStatus(readBack.code) << "\n";
    std::cerr << "halvekmon: " << who << ": reading back failed: " << DescribeStatus(readBack.code) << "\n";
    return kExitWarning;
  }
  std::cout << ", reads back " << Quantity(setting, *readBack.value) << "\n";
  return kExitOk;
}

}  // namespace

int ApplyFanSettings(const tOptions& options) {
  int exitStatus = kExitOk;
  for (const tFanSetting& setting : options.fanSettings) exitStatus = std::max(exitStatus, Apply(options, setting));
  return exitStatus;
}

}  // namespace halvekmon
