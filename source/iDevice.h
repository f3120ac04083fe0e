// The device interface behind every session, the device type registrations
// and the probe that asks them in order of priority.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "pxidrivertools/StatusChainedAllocators.h"

namespace nQXHALVEK100 {

// One monitored part of the system: the controller, a chassis or a monitor
// module. The getters write their output only when they record no error,
// unless a device class says otherwise.
class iDevice {
 public:
  iDevice(uint64_t component, uint32_t openOptions) : component_(component), openOptions_(openOptions) {}
  virtual ~iDevice() = default;
  iDevice(const iDevice&) = delete;
  iDevice& operator=(const iDevice&) = delete;

  virtual void GetSTR(uint32_t attributeId, uint32_t index, std::string& value, tStatus& status);
  virtual void GetU64(uint32_t attributeId, uint32_t index, uint64_t* value, tStatus& status);
  virtual void GetU32(uint32_t attributeId, uint32_t index, uint32_t* value, tStatus& status);
  virtual void GetD64(uint32_t attributeId, uint32_t index, double* value, tStatus& status);
  virtual void SetSTR(uint32_t attributeId, uint32_t index, const char* value, tStatus& status);
  virtual void SetU64(uint32_t attributeId, uint32_t index, const uint64_t* value, tStatus& status);
  virtual void SetU32(uint32_t attributeId, uint32_t index, const uint32_t* value, tStatus& status);
  virtual void SetD64(uint32_t attributeId, uint32_t index, const double* value, tStatus& status);
  virtual void GetResourceName(std::string& name, tStatus& status) = 0;

  uint64_t Component() const { return component_; }
  uint32_t OpenOptions() const { return openOptions_; }

 private:
  friend class cDeviceManager;  // the only one that changes the counts

  uint64_t component_;
  uint32_t openOptions_;
  uint32_t referenceCount_ = 1;  // opens not yet closed; changed under the manager's mutex
  // The session table's reference (while the device is in it) plus one per
  // attribute call running on the device; the last one to go destroys it.
  std::atomic<uint32_t> liveReferences_{1};
};

using tCreateDeviceFunction = iDevice* (*)(const char* resourceName, uint32_t openOptions, tStatus& status);
using tDescribeDevicesFunction = void (*)(const char* categoryName, std::list<std::string>& resourceNames,
                                          tStatus& status);

// A static record linked into the registry list during static construction
// and never changed afterwards.
struct tDeviceTypeRegistration {
  std::atomic<tDeviceTypeRegistration*> next;
  tCreateDeviceFunction create;
  tDescribeDevicesFunction describe;
  uint32_t priority;
};

// Appends a registration at the tail of the list; safe against concurrent
// appends from several threads.
void Register(tDeviceTypeRegistration* registration);

// The first registration of the list; null while none is linked.
tDeviceTypeRegistration* FirstRegistration();

// Priority to registration; for equal priorities the earlier record stays.
void BuildTypeMap(std::map<uint32_t, tDeviceTypeRegistration*>& map, tStatus& status);

// Asks the create functions in ascending priority; null with the record
// unchanged when no type takes the name.
iDevice* CreateDevice(const char* resourceName, uint32_t openOptions, tStatus& status);

// Links a registration when constructed; one static instance per record.
struct tDeviceTypeRegistrar {
  explicit tDeviceTypeRegistrar(tDeviceTypeRegistration* registration) { Register(registration); }
};

}  // namespace nQXHALVEK100
