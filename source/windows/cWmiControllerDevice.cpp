#include "source/windows/cWmiControllerDevice.h"

#include <iterator>

#include "source/windows/cWmiSession.h"

namespace nQXHALVEK100 {

cWmiControllerDevice::cWmiControllerDevice(uint64_t component, uint32_t openOptions,
                                           const nQxPxiDriverTools_1_0::iPxiEmbeddedControllerIni* description,
                                           cPxiSmBusWrapper* smbus, tStatus& status)
    : cControllerDevice(component, openOptions, description, smbus), wmi_(nullptr) {
  wmi_ = NewObjectWithStatus<cWmiSession>(status);
}

cWmiControllerDevice::cWmiControllerDevice(uint64_t component, uint32_t openOptions,
                                           const nQxPxiDriverTools_1_0::iPxiEmbeddedControllerIni* description,
                                           cPxiSmBusWrapper* smbus, nQXKAVO000::iWmiDataProvider* provider,
                                           tStatus& status)
    : cControllerDevice(component, openOptions, description, smbus), wmi_(nullptr) {
  wmi_ = NewObjectWithStatus<cWmiSession>(status, provider);
  if (wmi_ == nullptr) delete provider;
}

cWmiControllerDevice::~cWmiControllerDevice() { DeleteObject(wmi_); }

// The session's own readers serve the rows of the session's attributes.
cWmiSession& AttributePart(iDevice& device, cWmiSession*) { return *static_cast<cWmiControllerDevice&>(device).wmi_; }

using cWmiController = cWmiControllerDevice;
const tAttribute cWmiController::kAttributeRows[] = {
    STR<&cWmiSession::GetCSName>(QXHALVEK_ATTR_COMPUTER_NAME),
    STR<&cWmiSession::GetCaption>(QXHALVEK_ATTR_OS_NAME),
    STR<&cWmiSession::GetProcessorName>(QXHALVEK_ATTR_PROCESSOR_NAME, tGroup::kProcessors),
    STR<&cWmiSession::GetProcessorManufacturer>(QXHALVEK_ATTR_PROCESSOR_MANUFACTURER, tGroup::kProcessors),
    U64<&cWmiSession::GetProcessorClock>(QXHALVEK_ATTR_PROCESSOR_CLOCK, tGroup::kProcessors),
    U64<&cWmiSession::GetTotalVisibleMemory>(QXHALVEK_ATTR_TOTAL_VISIBLE_MEMORY),
    U64<&cWmiSession::GetFreePhysicalMemory>(QXHALVEK_ATTR_FREE_PHYSICAL_MEMORY),
    U64<&cWmiSession::GetTotalVirtualMemory>(QXHALVEK_ATTR_TOTAL_VIRTUAL_MEMORY),
    U64<&cWmiSession::GetFreeVirtualMemory>(QXHALVEK_ATTR_FREE_VIRTUAL_MEMORY),
    U32<&cWmiSession::GetProcessorCount>(QXHALVEK_ATTR_PROCESSOR_COUNT),
    D64<&cWmiSession::GetProcessorVoltage>(QXHALVEK_ATTR_PROCESSOR_VOLTAGE, tGroup::kProcessors),
    D64<&cWmiSession::GetProcessorLoad>(QXHALVEK_ATTR_PROCESSOR_LOAD, tGroup::kProcessors),
    D64<&cWmiSession::GetTotalLoad>(QXHALVEK_ATTR_TOTAL_LOAD),
    D64<&cWmiController::ReadTemperature>(QXHALVEK_ATTR_CONTROLLER_TEMPERATURE, tGroup::kProcessors,
                                          tOutput::kAsRead),
};
const tAttributeTable cWmiController::kAttributeTable = {
    kAttributeRows, std::size(kAttributeRows),
    Served({tValueType::kSTR, tValueType::kU64, tValueType::kU32, tValueType::kD64}), 0,
    &kControllerAttributeTable};

const tAttributeTable* cWmiController::Attributes() const { return &kAttributeTable; }

uint32_t cWmiController::GroupCount(tGroup group, tStatus& status) {
  uint32_t count = 0;
  if (group == tGroup::kProcessors) wmi_->GetProcessorCount(&count, status);
  return count;
}

}  // namespace nQXHALVEK100
