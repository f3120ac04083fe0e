// The library's five device type registrations, linked at static
// construction in this order: the controller (priority 100), the Cypress
// chassis (300), the Stellaris chassis (400), the Stellaris chassis reached
// over the network (600) and the monitor module (200). The probe asks them by
// priority, so the link order matters only for equal priorities.
#include "source/cControllerDevice.h"
#include "source/cPxiSentrelDevice.h"
#include "source/cPxieCypressChassisDevice.h"
#include "source/cPxieStellarisChassisDevice.h"
#include "source/iDevice.h"

namespace nQXHALVEK100 {
namespace {

tDeviceTypeRegistration gControllerType = {nullptr, &CreateControllerDevice, &DescribeControllers, 100};
tDeviceTypeRegistration gCypressChassisType = {nullptr, &CreateCypressChassisDevice, &DescribeCypressChassis, 300};
tDeviceTypeRegistration gStellarisChassisType = {nullptr, &CreateStellarisChassisDevice, &DescribeStellarisChassis,
                                                 400};
tDeviceTypeRegistration gNetworkStellarisChassisType = {nullptr, &CreateNetworkStellarisChassisDevice,
                                                        &DescribeStellarisChassis, 600};
tDeviceTypeRegistration gMonitorModuleType = {nullptr, &CreateSentrelDevice, &DescribeSentrelDevices, 200};

const tDeviceTypeRegistrar gRegistrars[] = {
    tDeviceTypeRegistrar(&gControllerType),       tDeviceTypeRegistrar(&gCypressChassisType),
    tDeviceTypeRegistrar(&gStellarisChassisType), tDeviceTypeRegistrar(&gNetworkStellarisChassisType),
    tDeviceTypeRegistrar(&gMonitorModuleType),
};

}  // namespace
}  // namespace nQXHALVEK100
