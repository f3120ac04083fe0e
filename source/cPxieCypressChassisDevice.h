// PXI Express chassis with a Cypress management microcontroller (device type
// priority 300). Two management devices sit on the SMBus of the chassis's
// system module, a primary one at 0x58 and a secondary one at 0x5C; every
// reading re-reads the registers it needs through the system module wrapper.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "source/iDevice.h"

namespace nQXHALVEK100 {

class cPxieSysModWrapper;
namespace nQxPxiDriverTools_1_0 {
class cPxieChassisDriverDescIni;
}

iDevice* CreateCypressChassisDevice(const char* resourceName, uint32_t openOptions, tStatus& status);
void DescribeCypressChassis(const char* categoryName, std::list<std::string>& resourceNames, tStatus& status);

class cPxieCypressChassisDevice : public iDevice {
 public:
  // Takes ownership of systemModule; the description stays the database's.
  cPxieCypressChassisDevice(uint64_t component, uint32_t openOptions,
                            const nQxPxiDriverTools_1_0::cPxieChassisDriverDescIni* description,
                            cPxieSysModWrapper* systemModule);
  ~cPxieCypressChassisDevice() override;

  void GetResourceName(std::string& name, tStatus& status) override;

 protected:
  const tAttributeTable* Attributes() const override;
  uint32_t GroupCount(tGroup group, tStatus& status) override;

 private:
  static const tAttribute kAttributeRows[];
  static const tAttributeTable kAttributeTable;

  struct tSensorCounts {
    uint32_t primary;    // the set bits of the primary device's sensor register 0x54
    uint32_t secondary;  // the set bits of the secondary device's register 0x40; 0 when it does not answer
  };
  struct tFanPosition {
    uint8_t mask;      // the fan's bit in the presence mask
    uint8_t position;  // its bit number 0..7
  };

  tSensorCounts ReadSensorCounts(tStatus& status);
  bool FindFanPosition(uint32_t fanIndex, tFanPosition* fan, tStatus& status);

  void ReadModel(std::string& value, tStatus& status);
  template <uint8_t kCommand>
  void ReadIdentification(std::string& value, tStatus& status);
  void ReadRailVoltage(uint32_t rail, double* value, tStatus& status);
  void ReadRailNominal(uint32_t rail, double* value, tStatus& status);
  template <bool kUpper>
  void ReadRailLimit(uint32_t rail, double* value, tStatus& status);
  void ReadTemperature(uint32_t sensor, double* value, tStatus& status);
  template <bool kUpper>
  void ReadThreshold(uint32_t sensor, double* value, tStatus& status);
  void ReadSensorCount(uint32_t* value, tStatus& status);
  void ReadSensorLocation(uint32_t sensor, uint32_t* value, tStatus& status);
  void ReadFanCount(uint32_t* value, tStatus& status);
  void ReadFanSpeed(uint32_t fanIndex, uint32_t* value, tStatus& status);
  void ReadFanStatus(uint32_t fanIndex, uint32_t* value, tStatus& status);

  const nQxPxiDriverTools_1_0::cPxieChassisDriverDescIni* description_;
  cPxieSysModWrapper* systemModule_;
};

}  // namespace nQXHALVEK100
