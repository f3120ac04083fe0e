// PXI Express chassis with a Stellaris chassis management controller, local
// (device type priority 400) or over the network (priority 600). The device
// maps the controller library's numbered attributes onto the system's
// attributes; it is the only device whose fan settings can be written.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <string>

#include "source/iDevice.h"

namespace nQXHALVEK100 {

class cCmcApiWrapper;

iDevice* CreateStellarisChassisDevice(const char* resourceName, uint32_t openOptions, tStatus& status);
iDevice* CreateNetworkStellarisChassisDevice(const char* resourceName, uint32_t openOptions, tStatus& status);
void DescribeStellarisChassis(const char* categoryName, std::list<std::string>& resourceNames, tStatus& status);

class cPxieStellarisChassisDevice : public iDevice {
 public:
  // component 0: a chassis reached over the network at address. Takes
  // ownership of controller, whose session is open on address.
  cPxieStellarisChassisDevice(uint64_t component, uint32_t openOptions, cCmcApiWrapper* controller,
                              std::string address);
  ~cPxieStellarisChassisDevice() override;

  void GetSTR(uint32_t attributeId, uint32_t index, std::string& value, tStatus& status) override;
  void GetU32(uint32_t attributeId, uint32_t index, uint32_t* value, tStatus& status) override;
  void GetD64(uint32_t attributeId, uint32_t index, double* value, tStatus& status) override;
  void SetSTR(uint32_t attributeId, uint32_t index, const char* value, tStatus& status) override;
  void SetU32(uint32_t attributeId, uint32_t index, const uint32_t* value, tStatus& status) override;
  void SetD64(uint32_t attributeId, uint32_t index, const double* value, tStatus& status) override;
  void GetResourceName(std::string& name, tStatus& status) override;

 private:
  // The three groups whose counts the device caches once they are non-zero.
  enum class tGroup { kRails, kSensors, kFans };

  uint32_t Count(tGroup group, tStatus& status);
  // Records -25004 and returns false when index is at or above the count.
  bool CheckIndex(tGroup group, uint32_t index, tStatus& status);

  void ReadRailKind(uint32_t rail, uint32_t* value, tStatus& status);
  void ReadSensorLocation(uint32_t sensor, uint32_t* value, tStatus& status);
  void ReadFanStatus(uint32_t fan, uint32_t* value, tStatus& status);
  void ReadFanSetpoint(uint32_t fan, uint32_t* value, tStatus& status);
  void WriteFanSetpoint(uint32_t fan, uint32_t percent, tStatus& status);
  void ReadSetpointRange(uint32_t fan, uint32_t* lower, uint32_t* upper, tStatus& status);

  cCmcApiWrapper* controller_;
  std::string address_;
  // Sessions on one chassis share the device and may read the counts from
  // several threads at once; each writes the value the controller reported.
  std::atomic<uint32_t> railCount_{0};
  std::atomic<uint32_t> sensorCount_{0};
  std::atomic<uint32_t> fanCount_{0};
};

}  // namespace nQXHALVEK100
