#include "source/windows/cWindowsControllerDevice.h"

namespace nQXHALVEK100 {

cControllerDevice* NewSystemControllerDevice(uint64_t component, uint32_t openOptions,
                                             const nQxPxiDriverTools_1_0::iPxiEmbeddedControllerIni* description,
                                             cPxiSmBusWrapper* smbus, tStatus& status) {
  return NewObjectWithStatus<cWindowsControllerDevice>(status, component, openOptions, description, smbus);
}

}  // namespace nQXHALVEK100
