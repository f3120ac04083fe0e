// Stand-in of the monitor module finder library "qxcmmu.dll": the items of the
// "finder" section of the system model, each with a product identifier, a PCI
// location and numbered attributes; the nQXTORVELFINDER100_* group opens an
// item for measurement access.
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <type_traits>

#include "finderwrapper/FinderInterface.h"
#include "sim/common/SimCodes.h"
#include "sim/common/SimExport.h"
#include "sim/common/SimFaults.h"
#include "sim/common/SimGuard.h"
#include "sim/common/SimModel.h"

namespace {
using qxsim::tJson;

constexpr uint64_t kFirstList = 0x115700001;
constexpr uint64_t kFirstItemHandle = 0xF1000000;

// Item attributes the model names instead of numbering.
constexpr uint32_t kAttributeBus = 0x20000;
constexpr uint32_t kAttributeDevice = 0x2F001;
constexpr uint32_t kAttributeFunction = 0x2F002;

struct tLibraryState {
  std::mutex mutex;
  std::set<uint64_t> lists;
  uint64_t nextList = kFirstList;
  std::set<uint64_t> openDevices;
};

tLibraryState& State() {
  static tLibraryState* state = new tLibraryState();  // never destroyed: calls may come during exit
  return *state;
}

// The section is a list of items, or {"items": [...], "list": handle} when a
// model wants to fix the list handle (0 lets openList deliver no handle).
const tJson* Items(const qxsim::tModel& model) {
  const tJson* finder = qxsim::Section(model, qxsim::kSectionFinder);
  if (finder != nullptr && finder->is_object()) finder = qxsim::Member(*finder, "items");
  return finder != nullptr && finder->is_array() ? finder : nullptr;
}

bool FixedListHandle(const qxsim::tModel& model, uint64_t& handle) {
  const tJson* finder = qxsim::Section(model, qxsim::kSectionFinder);
  const tJson* list = finder != nullptr ? qxsim::Member(*finder, "list") : nullptr;
  return list != nullptr && qxsim::ToU64(*list, handle);
}

// An item's handle: its "handle", else one made from its position.
uint64_t ItemHandle(const tJson& item, size_t position) {
  uint64_t handle = 0;
  const tJson* member = qxsim::Member(item, "handle");
  if (member != nullptr && qxsim::ToU64(*member, handle)) return handle;
  return kFirstItemHandle + position + 1;
}

const tJson* FindItem(const qxsim::tModel& model, uint64_t handle) {
  const tJson* items = Items(model);
  if (items == nullptr || handle == 0) return nullptr;
  for (size_t position = 0; position < items->size(); ++position) {
    if (ItemHandle((*items)[position], position) == handle) return &(*items)[position];
  }
  return nullptr;
}

bool IsList(uint64_t list) {
  tLibraryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.lists.count(list) != 0;
}

// An attribute of an item: the named ones, then "attributes" keyed by
// number, where a list stands for consecutive numbers from its key on
// ("0xF001044C": [12.1, -12.0] is 0xF001044C and 0xF001044D).
const tJson* AttributeValue(const tJson& item, uint32_t attribute) {
  const char* name = nullptr;
  switch (attribute) {
    case nQXHALVEK100::nFinder::kAttributeProduct: name = "product"; break;
    case kAttributeBus: name = "bus"; break;
    case kAttributeDevice: name = "device"; break;
    case kAttributeFunction: name = "function"; break;
    default: break;
  }
  if (name != nullptr) {
    if (const tJson* named = qxsim::Member(item, name)) return named;
  }
  const tJson* attributes = qxsim::Member(item, "attributes");
  if (attributes == nullptr || !attributes->is_object()) return nullptr;
  for (const auto& entry : attributes->items()) {
    uint64_t first = 0;
    if (!qxsim::TextToU64(entry.key(), first)) continue;
    const tJson& value = entry.value();
    if (value.is_array()) {
      if (attribute >= first && attribute - first < value.size()) return &value[static_cast<size_t>(attribute - first)];
    } else if (first == attribute) {
      return &value;
    }
  }
  return nullptr;
}

// The value of an attribute, or the code its read fails with.
int32_t Lookup(const qxsim::tModel& model, uint64_t handle, uint32_t attribute, const tJson*& value) {
  const tJson* item = FindItem(model, handle);
  if (item == nullptr) return qxsim::kNotFound;
  value = AttributeValue(*item, attribute);
  if (value == nullptr) return qxsim::kNotFound;
  int32_t failure = 0;
  return qxsim::IsFailure(*value, failure) ? failure : qxsim::kSuccess;
}

uint32_t ToU32Reading(double reading) {
  if (!(reading > 0.0)) return 0;
  if (reading >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(std::llround(reading));
}

qxsim::tCall ItemCall(const char* entryPoint, uint64_t item, uint32_t attribute) {
  qxsim::tCall call(entryPoint);
  call.With("item", item).With("attribute", attribute);
  return call;
}

}  // namespace

QXSIM_EXPORT_CALL_COUNTER()

QXSIM_EXPORT int32_t nQXPXIFINDER100_openList(uint32_t* count, uint64_t* list) {
  if (count == nullptr || list == nullptr) return qxsim::kInvalidArgument;
  const auto describe = [&] { return qxsim::tCall("nQXPXIFINDER100_openList"); };
  return qxsim::Answer(describe, [&](const qxsim::tModel& model) {
    const tJson* items = Items(model);
    uint64_t handle = 0;
    tLibraryState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!FixedListHandle(model, handle)) handle = state.nextList++;
    if (handle != 0) state.lists.insert(handle);
    *count = items != nullptr ? static_cast<uint32_t>(items->size()) : 0;
    *list = handle;
    return qxsim::kSuccess;
  });
}

QXSIM_EXPORT int32_t nQXPXIFINDER100_closeList(uint64_t list) {
  const auto describe = [&] { return qxsim::tCall("nQXPXIFINDER100_closeList").With("list", list); };
  return qxsim::Answer(describe, [&](const qxsim::tModel&) {
    tLibraryState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.lists.erase(list) != 0 ? qxsim::kSuccess : qxsim::kUnknownSession;
  });
}

QXSIM_EXPORT int32_t nQXPXIFINDER100_getNthItem(uint64_t list, uint32_t n, uint64_t* item) {
  const auto describe = [&] { return qxsim::tCall("nQXPXIFINDER100_getNthItem").With("list", list).With("n", n); };
  return qxsim::Answer(describe, [&](const qxsim::tModel& model) {
    if (item == nullptr) return qxsim::kInvalidArgument;
    if (!IsList(list)) return qxsim::kUnknownSession;
    const tJson* items = Items(model);
    if (items == nullptr || n >= items->size()) return qxsim::kNotFound;
    const tJson& entry = (*items)[n];
    int32_t failure = 0;
    if (qxsim::IsFailure(entry, failure)) return failure;  // an item that cannot be read
    *item = ItemHandle(entry, n);
    return qxsim::kSuccess;
  });
}

QXSIM_EXPORT int32_t nQXPXIFINDER100_getU32Attribute(uint64_t item, uint32_t attribute, uint32_t* value) {
  const auto describe = [&] { return ItemCall("nQXPXIFINDER100_getU32Attribute", item, attribute); };
  return qxsim::Answer(describe, [&](const qxsim::tModel& model) {
    if (value == nullptr) return qxsim::kInvalidArgument;
    const tJson* found = nullptr;
    const int32_t code = Lookup(model, item, attribute, found);
    if (code != 0) return code;
    uint32_t number = 0;
    double reading = 0.0;
    if (qxsim::ToU32(*found, number)) {
      *value = number;
    } else if (qxsim::ToReading(*found, reading)) {
      *value = ToU32Reading(reading);
    } else {
      return qxsim::kWrongType;
    }
    return qxsim::kSuccess;
  });
}

#ifndef QXSIM_WITHOUT_nQXPXIFINDER100_getStringAttribute
namespace {
// The text each thread got last from getStringAttribute. Kept in a table
// rather than in thread-local storage: the library unloads this DLL while
// its callers' threads run on, and a thread-local string would leave a
// destructor behind that MinGW runs at such a thread's exit, after the
// unload, which hangs the process.
std::string& LastTextOfThisThread() {
  static std::mutex mutex;
  static auto* texts = new std::map<std::thread::id, std::string>();  // never destroyed: threads may outlive it
  std::lock_guard<std::mutex> lock(mutex);
  return (*texts)[std::this_thread::get_id()];
}
}  // namespace

// The text stays valid until the calling thread's next call of this entry.
QXSIM_EXPORT int32_t nQXPXIFINDER100_getStringAttribute(uint64_t item, uint32_t attribute, const char** text) {
  const auto describe = [&] { return ItemCall("nQXPXIFINDER100_getStringAttribute", item, attribute); };
  return qxsim::Answer(describe, [&](const qxsim::tModel& model) {
    if (text == nullptr) return qxsim::kInvalidArgument;
    std::string& lastText = LastTextOfThisThread();
    const tJson* found = nullptr;
    const int32_t code = Lookup(model, item, attribute, found);
    if (code != 0) return code;
    if (found->is_null()) {  // the library may answer with no text at all
      *text = nullptr;
      return qxsim::kSuccess;
    }
    if (!found->is_string()) return qxsim::kWrongType;
    lastText = found->get<std::string>();
    *text = lastText.c_str();
    return qxsim::kSuccess;
  });
}
#endif

// The measurement group, which the variant "cmmu-no-device-functions" lacks.
#ifndef QXSIM_WITHOUT_nQXTORVELFINDER100_openDevice
QXSIM_EXPORT int32_t nQXTORVELFINDER100_openDevice(uint64_t item) {
  const auto describe = [&] { return qxsim::tCall("nQXTORVELFINDER100_openDevice").With("item", item); };
  return qxsim::Answer(describe, [&](const qxsim::tModel& model) {
    if (FindItem(model, item) == nullptr) return qxsim::kNotFound;
    tLibraryState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.openDevices.insert(item);
    return qxsim::kSuccess;
  });
}
#endif

#ifndef QXSIM_WITHOUT_nQXTORVELFINDER100_closeDevice
QXSIM_EXPORT int32_t nQXTORVELFINDER100_closeDevice(uint64_t item) {
  const auto describe = [&] { return qxsim::tCall("nQXTORVELFINDER100_closeDevice").With("item", item); };
  return qxsim::Answer(describe, [&](const qxsim::tModel&) {
    tLibraryState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.openDevices.erase(item) != 0 ? qxsim::kSuccess : qxsim::kNotFound;
  });
}
#endif

#ifndef QXSIM_WITHOUT_nQXTORVELFINDER100_getDoubleAttribute
QXSIM_EXPORT int32_t nQXTORVELFINDER100_getDoubleAttribute(uint64_t item, uint32_t attribute, double* value) {
  const auto describe = [&] { return ItemCall("nQXTORVELFINDER100_getDoubleAttribute", item, attribute); };
  return qxsim::Answer(describe, [&](const qxsim::tModel& model) {
    if (value == nullptr) return qxsim::kInvalidArgument;
    const tJson* found = nullptr;
    const int32_t code = Lookup(model, item, attribute, found);
    if (code != 0) return code;
    double reading = 0.0;
    if (!qxsim::ToReading(*found, reading)) return qxsim::kWrongType;
    *value = reading;
    return qxsim::kSuccess;
  });
}
#endif

// Resolved by the library but never called: they answer "not supported".
#define QXSIM_UNSUPPORTED(entry) \
  QXSIM_EXPORT int32_t entry() { return qxsim::Unsupported(#entry); }

#ifndef QXSIM_WITHOUT_nQXTORVELFINDER100_setU32Attribute
QXSIM_UNSUPPORTED(nQXTORVELFINDER100_setU32Attribute)
#endif
#ifndef QXSIM_WITHOUT_nQXTORVELFINDER100_setStringAttribute
QXSIM_UNSUPPORTED(nQXTORVELFINDER100_setStringAttribute)
#endif
#ifndef QXSIM_WITHOUT_nQXTORVELFINDER100_setDoubleAttribute
QXSIM_UNSUPPORTED(nQXTORVELFINDER100_setDoubleAttribute)
#endif

#undef QXSIM_UNSUPPORTED

// The called entries have exactly the call forms the library uses.
namespace {
namespace api = nQXHALVEK100::nFinder;
static_assert(std::is_same_v<decltype(&nQXPXIFINDER100_openList), api::tOpenList>, "call form");
static_assert(std::is_same_v<decltype(&nQXPXIFINDER100_closeList), api::tCloseList>, "call form");
static_assert(std::is_same_v<decltype(&nQXPXIFINDER100_getNthItem), api::tGetNthItem>, "call form");
static_assert(std::is_same_v<decltype(&nQXPXIFINDER100_getU32Attribute), api::tGetU32Attribute>, "call form");
#ifndef QXSIM_WITHOUT_nQXPXIFINDER100_getStringAttribute
static_assert(std::is_same_v<decltype(&nQXPXIFINDER100_getStringAttribute), api::tGetStringAttribute>, "call form");
#endif
#ifndef QXSIM_WITHOUT_nQXTORVELFINDER100_openDevice
static_assert(std::is_same_v<decltype(&nQXTORVELFINDER100_openDevice), api::tOpenDevice>, "call form");
static_assert(std::is_same_v<decltype(&nQXTORVELFINDER100_closeDevice), api::tCloseDevice>, "call form");
static_assert(std::is_same_v<decltype(&nQXTORVELFINDER100_getDoubleAttribute), api::tGetDoubleAttribute>, "call form");
#endif
}  // namespace
