// The embedded controller the library runs on (device type priority 100):
// identified through the configuration library and the description
// database, its temperature read from a sensor on the system SMBus. The
// operating-system attributes are added by the controller class of each
// system (cWindowsControllerDevice on Windows, cLinuxControllerDevice on
// Linux); only those are ever created.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "source/iDevice.h"

namespace nQXHALVEK100 {

class cPxiSmBusWrapper;
namespace nQxPxiDriverTools_1_0 {
class cIniFile;
class iPxiEmbeddedControllerIni;
}

iDevice* CreateControllerDevice(const char* resourceName, uint32_t openOptions, tStatus& status);
void DescribeControllers(const char* categoryName, std::list<std::string>& resourceNames, tStatus& status);

class cControllerDevice : public iDevice {
 public:
  // Takes ownership of an opened SMBus wrapper; the description stays the
  // database's.
  cControllerDevice(uint64_t component, uint32_t openOptions,
                    const nQxPxiDriverTools_1_0::iPxiEmbeddedControllerIni* description, cPxiSmBusWrapper* smbus);
  // Closes the bus and unloads the SMBus library.
  ~cControllerDevice() override;

  // The component's configured resource name
  // (nCfgApi::kAttributeResourceName).
  void GetResourceName(std::string& name, tStatus& status) override;

  // The SMBus measurement behind the controller temperature. Once the bus is
  // locked the value is written, even when a transfer then fails (a byte that
  // was not read counts as 0).
  void ReadTemperature(double* value, tStatus& status);

 protected:
  // The model, the device type from it, one processor named by the
  // description, and the temperature at index 0.
  const tAttributeTable* Attributes() const override;
  static const tAttributeTable kControllerAttributeTable;

 private:
  static const tAttribute kControllerAttributeRows[];

  void ReadModel(std::string& value, tStatus& status);
  void ReadProcessorName(std::string& value, tStatus& status);
  void ReadDeviceType(uint32_t* value, tStatus& status);

  const nQxPxiDriverTools_1_0::iPxiEmbeddedControllerIni* description_;
  cPxiSmBusWrapper* smbus_;
};

// The controller class of this system, with its operating-system part; null
// when it cannot be allocated, and then smbus stays the caller's. Once a
// device is returned it owns smbus, also when the record holds an error.
cControllerDevice* NewSystemControllerDevice(uint64_t component, uint32_t openOptions,
                                             const nQxPxiDriverTools_1_0::iPxiEmbeddedControllerIni* description,
                                             cPxiSmBusWrapper* smbus, tStatus& status);

// A description record found for the controller, narrowed to one of the two
// controller classes (the PXI Express module first, then the PXI controller);
// null with QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE when it is of another class.
const nQxPxiDriverTools_1_0::iPxiEmbeddedControllerIni* AsControllerDescription(
    nQxPxiDriverTools_1_0::cIniFile* record, tStatus& status);

// The device type code of a model: QXHALVEK_DEVICE_TYPE_PXIE_CONTROLLER when
// its first "PXI" is followed by 'e' or 'E', QXHALVEK_DEVICE_TYPE_PXI_CONTROLLER
// otherwise; false when the model holds no "PXI".
bool DeviceTypeFromModel(const std::string& model, uint32_t* code);

}  // namespace nQXHALVEK100
