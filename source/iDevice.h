// The device interface behind every session, the device type registrations
// and the probe that asks them in order of priority.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <list>
#include <map>
#include <string>
#include <type_traits>

#include "include/qxhalvek.h"
#include "pxidrivertools/StatusChainedAllocators.h"
#include "qxkavo/quarks/shardedReference.h"

namespace nQXHALVEK100 {

class cCfgApiWrapper;

// The value type of an attribute, one bit each in a table's served masks.
enum class tValueType : uint8_t { kSTR = 1, kU64 = 2, kU32 = 4, kD64 = 8 };

// The group whose count bounds an attribute's index.
enum class tGroup : uint8_t {
  kNone,        // the index is not checked here (ignored, or checked by the reader)
  kFirstOnly,   // index 0 only
  kProcessors,
  kRails,
  kRailKinds,   // the four rail kinds, whatever the number of rails
  kSensors,
  kFans,
};

// Where a getter's output goes when the reading records an error.
enum class tOutput : uint8_t {
  kOnSuccess,  // written only when the reading succeeded
  kAsRead,     // the reader writes it itself, also when it fails
};

class iDevice;
using tReadFunction = void (*)(iDevice& device, uint32_t index, void* value, tStatus& status);
using tWriteFunction = void (*)(iDevice& device, uint32_t index, const void* value, tStatus& status);

// One attribute of a device class: built with the STR, U64, U32 and D64
// helpers below, which take the reader (and the writer where the attribute
// can be set) as member functions of the device class or of a part of it.
struct tAttribute {
  uint32_t id;
  tValueType type;
  tGroup group;
  tOutput output;
  tReadFunction read;
  tWriteFunction write;  // null: read only
};

// A device class's attributes. An identifier the table does not serve for a
// value type records QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED when the class
// serves that value type (its bit is in the mask), and
// QXHALVEK_ERROR_NOT_SUPPORTED when it does not serve the value type at all.
struct tAttributeTable {
  const tAttribute* rows;
  size_t count;
  uint8_t servedGets;                      // tValueType bits
  uint8_t servedSets;                      // tValueType bits
  const tAttributeTable* base = nullptr;   // asked after these rows (a base class's table)
};

// One monitored part of the system: the controller, a chassis or a monitor
// module. The getters and setters dispatch through the device class's
// attribute table; the getters write their output only when they record no
// error, unless a row says otherwise.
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

 protected:
  // Readers shared by the device classes' tables.
  template <uint32_t kValue>
  void ReadConstant(uint32_t* value, tStatus&) {
    *value = kValue;
  }
  void ReadIndex(uint32_t index, uint32_t* value, tStatus&) { *value = index; }
  // The prefix followed by index + 1 ("Fan 1" for index 0).
  template <const char* kPrefix>
  void ReadNumberedName(uint32_t index, std::string& value, tStatus&) {
    value = kPrefix + std::to_string(static_cast<uint32_t>(index + 1));
  }

  // The device class's attributes; none by default, so that every operation
  // records QXHALVEK_ERROR_NOT_SUPPORTED.
  virtual const tAttributeTable* Attributes() const { return nullptr; }
  // The count of a group that bounds an index; 0 for a group the class has not.
  virtual uint32_t GroupCount(tGroup group, tStatus& status);

 private:
  friend class cDeviceManager;  // the only one that changes the counts

  const tAttribute* FindAttribute(uint32_t attributeId, tValueType type, bool set, tStatus& status) const;
  bool IndexInGroup(tGroup group, uint32_t index, tStatus& status);
  template <typename tValue>
  void Get(uint32_t attributeId, uint32_t index, tValueType type, tValue* value, tStatus& status);
  void Set(uint32_t attributeId, uint32_t index, tValueType type, const void* value, tStatus& status);

  uint64_t component_;
  uint32_t openOptions_;
  uint32_t referenceCount_ = 1;  // opens not yet closed; changed under the manager's mutex
  // The session table's reference (while the device is in it) plus one per
  // attribute call running on the device; the last one to go destroys it.
  nQXKAVO000::tShardedReference liveReferences_;
  // Once out of the table with calls still running: the configuration
  // wrapper those calls may use, held until the device is destroyed.
  cCfgApiWrapper* cfgApiForCalls_ = nullptr;
};

// ---- Building attribute rows ----------------------------------------------

namespace nAttributeRows {

template <typename tMember>
struct tClassOf;
template <typename tMember, typename tClass>
struct tClassOf<tMember tClass::*> {
  using type = tClass;
};

// The object whose member function serves a row: the device itself, or a
// part of it for which the device class declares
// `tPart& AttributePart(iDevice&, tPart*)` beside its table.
template <typename tClass>
tClass& Owner(iDevice& device) {
  if constexpr (std::is_base_of_v<iDevice, tClass>) {
    return static_cast<tClass&>(device);
  } else {
    return AttributePart(device, static_cast<tClass*>(nullptr));
  }
}

// A reader takes the index or not, and the value by pointer or (a string) by
// reference, and the status record last.
template <auto kRead, typename tValue>
void Read(iDevice& device, uint32_t index, void* value, tStatus& status) {
  using tMember = decltype(kRead);
  auto& owner = Owner<typename tClassOf<tMember>::type>(device);
  tValue* out = static_cast<tValue*>(value);
  if constexpr (std::is_invocable_v<tMember, decltype(owner), uint32_t, tValue*, tStatus&>) {
    (owner.*kRead)(index, out, status);
  } else if constexpr (std::is_invocable_v<tMember, decltype(owner), uint32_t, tValue&, tStatus&>) {
    (owner.*kRead)(index, *out, status);
  } else if constexpr (std::is_invocable_v<tMember, decltype(owner), tValue*, tStatus&>) {
    (owner.*kRead)(out, status);
  } else {
    static_assert(std::is_invocable_v<tMember, decltype(owner), tValue&, tStatus&>, "not a reader of this type");
    (owner.*kRead)(*out, status);
  }
}

// A writer takes the index, the value and the status record.
template <auto kWrite, typename tValue>
void Write(iDevice& device, uint32_t index, const void* value, tStatus& status) {
  using tMember = decltype(kWrite);
  auto& owner = Owner<typename tClassOf<tMember>::type>(device);
  static_assert(std::is_invocable_v<tMember, decltype(owner), uint32_t, tValue, tStatus&>, "not a writer of this type");
  (owner.*kWrite)(index, *static_cast<const tValue*>(value), status);
}

template <typename tValue, tValueType kType, auto kRead, auto kWrite>
constexpr tAttribute Row(uint32_t id, tGroup group, tOutput output) {
  tWriteFunction write = nullptr;
  if constexpr (!std::is_same_v<decltype(kWrite), std::nullptr_t>) write = &Write<kWrite, tValue>;
  return {id, kType, group, output, &Read<kRead, tValue>, write};
}

}  // namespace nAttributeRows

template <auto kRead>
constexpr tAttribute STR(uint32_t id, tGroup group = tGroup::kNone) {
  return nAttributeRows::Row<std::string, tValueType::kSTR, kRead, nullptr>(id, group, tOutput::kOnSuccess);
}
template <auto kRead>
constexpr tAttribute U64(uint32_t id, tGroup group = tGroup::kNone) {
  return nAttributeRows::Row<uint64_t, tValueType::kU64, kRead, nullptr>(id, group, tOutput::kOnSuccess);
}
template <auto kRead, auto kWrite = nullptr>
constexpr tAttribute U32(uint32_t id, tGroup group = tGroup::kNone, tOutput output = tOutput::kOnSuccess) {
  return nAttributeRows::Row<uint32_t, tValueType::kU32, kRead, kWrite>(id, group, output);
}
template <auto kRead>
constexpr tAttribute D64(uint32_t id, tGroup group = tGroup::kNone, tOutput output = tOutput::kOnSuccess) {
  return nAttributeRows::Row<double, tValueType::kD64, kRead, nullptr>(id, group, output);
}

constexpr uint8_t Served(std::initializer_list<tValueType> types) {
  uint8_t mask = 0;
  for (tValueType type : types) mask = static_cast<uint8_t>(mask | static_cast<uint8_t>(type));
  return mask;
}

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

// Maps each priority to its registration; of two records with the same
// priority, the one linked first is kept.
void BuildTypeMap(std::map<uint32_t, tDeviceTypeRegistration*>& map, tStatus& status);

// Asks the create functions in ascending priority; null with the record
// unchanged when no type takes the name.
iDevice* CreateDevice(const char* resourceName, uint32_t openOptions, tStatus& status);

// Links a registration when constructed; one static instance per record.
struct tDeviceTypeRegistrar {
  explicit tDeviceTypeRegistrar(tDeviceTypeRegistration* registration) { Register(registration); }
};

}  // namespace nQXHALVEK100
