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

  void GetResourceName(std::string& name, tStatus& status) override;

 protected:
  const tAttributeTable* Attributes() const override;
  // The rail, sensor and fan counts, cached once they are non-zero.
  uint32_t GroupCount(tGroup group, tStatus& status) override;

 private:
  static const tAttribute kAttributeRows[];
  static const tAttributeTable kAttributeTable;

  void ReadModel(uint32_t index, std::string& value, tStatus& status);
  template <tGroup kGroup>
  void ReadCount(uint32_t* value, tStatus& status);
  // The controller library's attribute of that number, for the index.
  template <uint32_t kControllerAttribute>
  void ReadControllerText(uint32_t index, std::string& value, tStatus& status);
  template <uint32_t kControllerAttribute>
  void ReadControllerU32(uint32_t index, uint32_t* value, tStatus& status);
  template <uint32_t kControllerAttribute>
  void ReadControllerD64(uint32_t index, double* value, tStatus& status);
  template <uint32_t kControllerAttribute>
  void WriteControllerU32(uint32_t index, uint32_t value, tStatus& status);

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
