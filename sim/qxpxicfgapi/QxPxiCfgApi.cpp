// Stand-in of the PXI configuration library "qxpxicfgapi.dll": the system's
// components (controllers, chassis, peripheral modules) and their attributes,
// from the "components" section of the system model. A failing call stores a
// last status that QxPxiCfgApi_GetLastStatus returns until
// QxPxiCfgApi_ClearStatus clears it; that status is shared by all sessions.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "cfgapi/CfgApiInterface.h"
#include "sim/common/SimCodes.h"
#include "sim/common/SimExport.h"
#include "sim/common/SimFaults.h"
#include "sim/common/SimGuard.h"
#include "sim/common/SimModel.h"

namespace {
using nQXHALVEK100::nCfgApi::tCfgApiStatus;
using qxsim::tJson;

constexpr char kComponent[] = "qxCfgApi";
constexpr char kSourceFile[] = "sim\\qxpxicfgapi\\QxPxiCfgApi";
constexpr uint64_t kFirstSession = 0x5E550001;

struct tLibraryState {
  std::mutex mutex;
  std::set<uint64_t> sessions;
  uint64_t nextSession = kFirstSession;
  tCfgApiStatus lastStatus = {};
};

tLibraryState& State() {
  static tLibraryState* state = new tLibraryState();  // never destroyed: calls may come during exit
  return *state;
}

// Fills a fixed text field of the library's status the way the real library
// does: a text of 32 characters or more fills the whole field, unterminated.
void FillField(char (&field)[32], const std::string& text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), text.size() < sizeof field ? text.size() : sizeof field);
}

void StoreStatus(int32_t code, const std::string& component, const std::string& file, uint32_t line) {
  tLibraryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.lastStatus.code = code;
  FillField(state.lastStatus.component, component);
  FillField(state.lastStatus.file, file);
  state.lastStatus.line = line;
}

// A call the stand-in could not complete (it ran out of memory) is stored as
// the library's status like any other failure, so that the caller's
// GetLastStatus tells of it; nothing here allocates.
int32_t StoreInternalError(uint32_t line) noexcept {
  tLibraryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.lastStatus = tCfgApiStatus{};
  state.lastStatus.code = qxsim::kInternalError;
  std::memcpy(state.lastStatus.component, kComponent, sizeof kComponent);
  std::memcpy(state.lastStatus.file, kSourceFile, std::min(sizeof kSourceFile, sizeof state.lastStatus.file));
  state.lastStatus.line = line;
  return qxsim::kInternalError;
}

template <typename tBody>
int32_t GuardedAndStored(uint32_t line, tBody&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return StoreInternalError(line);
  }
}

// A failure found by the stand-in itself.
int32_t Fail(int32_t code, uint32_t line) {
  StoreStatus(code, kComponent, kSourceFile, line);
  return code;
}

std::string TextOr(const tJson& object, const char* name, const std::string& fallback) {
  const tJson* member = qxsim::Member(object, name);
  return member != nullptr && member->is_string() ? member->get<std::string>() : fallback;
}

// A failure asked for by a fault rule: its "status" object, where given,
// says what is stored (a status with code 0 is possible); otherwise the
// result itself is stored with the stand-in's texts.
int32_t Fail(const qxsim::tFault& fault, uint32_t line) {
  int32_t code = fault.result;
  uint32_t statusLine = line;
  const tJson& status = fault.status;
  if (const tJson* member = qxsim::Member(status, "code")) qxsim::ToI32(*member, code);
  if (const tJson* member = qxsim::Member(status, "line")) qxsim::ToU32(*member, statusLine);
  StoreStatus(code, TextOr(status, "component", kComponent), TextOr(status, "file", kSourceFile), statusLine);
  return fault.result;
}

bool IsSession(uint64_t session) {
  tLibraryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.sessions.count(session) != 0;
}

bool ComponentHandle(const tJson& component, uint64_t& handle) {
  const tJson* member = qxsim::Member(component, "handle");
  return member != nullptr && qxsim::ToU64(*member, handle) && handle != 0;
}

const tJson* FindComponent(const qxsim::tModel& model, uint64_t handle) {
  const tJson* components = qxsim::Section(model, qxsim::kSectionComponents);
  if (components == nullptr || !components->is_array()) return nullptr;
  for (const tJson& component : *components) {
    uint64_t candidate = 0;
    if (ComponentHandle(component, candidate) && candidate == handle) return &component;
  }
  return nullptr;
}

std::vector<uint64_t> ComponentsOfKind(const qxsim::tModel& model, uint32_t kind) {
  std::vector<uint64_t> handles;
  const tJson* components = qxsim::Section(model, qxsim::kSectionComponents);
  if (components == nullptr || !components->is_array()) return handles;
  for (const tJson& component : *components) {
    uint64_t handle = 0;
    uint32_t componentKind = 0;
    const tJson* kindMember = qxsim::Member(component, "kind");
    if (!ComponentHandle(component, handle) || kindMember == nullptr || !qxsim::ToU32(*kindMember, componentKind)) {
      continue;
    }
    if (componentKind == kind) handles.push_back(handle);
  }
  return handles;
}

// The model member that holds an attribute: the named ones first, then the
// component's "attributes" object keyed by number ("300" or "0x12C").
const tJson* AttributeValue(const tJson& component, uint32_t attribute) {
  const char* name = nullptr;
  switch (attribute) {
    case nQXHALVEK100::nCfgApi::kAttributeVendor: name = "vendor"; break;
    case nQXHALVEK100::nCfgApi::kAttributeModel: name = "model"; break;
    case nQXHALVEK100::nCfgApi::kAttributeResourceName: name = "resourceName"; break;
    case nQXHALVEK100::nCfgApi::kAttributeMonitorable: name = "monitorable"; break;
    case nQXHALVEK100::nCfgApi::kAttributeSystemModule: name = "systemModule"; break;
    default: break;
  }
  if (name != nullptr) {
    if (const tJson* named = qxsim::Member(component, name)) return named;
  }
  const tJson* attributes = qxsim::Member(component, "attributes");
  return attributes != nullptr ? qxsim::NumberedMember(*attributes, attribute) : nullptr;
}

// The bytes an attribute occupies: a text with its terminator, or 4 for a
// 32-bit value. Returns a failure code when the value cannot be served.
int32_t Encode(const tJson& value, std::string& bytes) {
  int32_t failure = 0;
  if (qxsim::IsFailure(value, failure)) return failure;
  if (value.is_string()) {
    bytes = value.get<std::string>();
    bytes.push_back('\0');
    return 0;
  }
  uint32_t number = 0;
  if (value.is_boolean()) number = value.get<bool>() ? 1 : 0;
  else if (!qxsim::ToU32(value, number)) return qxsim::kWrongType;
  bytes.assign(reinterpret_cast<const char*>(&number), sizeof number);
  return 0;
}

bool PciNumber(const tJson& pci, const char* name, uint8_t& out) {
  uint32_t value = 0;
  const tJson* member = qxsim::Member(pci, name);
  if (member == nullptr || !qxsim::ToU32(*member, value) || value > 0xFF) return false;
  out = static_cast<uint8_t>(value);
  return true;
}

// Every answer of this stand-in other than success is also stored as its
// last status.
struct tStoredAnswer {
  int32_t operator()(const qxsim::tFault& fault) const { return Fail(fault, __LINE__); }
  int32_t operator()(int32_t code) const { return Fail(code, __LINE__); }
  int32_t InternalError() const noexcept { return StoreInternalError(__LINE__); }
};
// Every client of the library loads this stand-in first: it is the one that
// says why a model file gave no model.
const bool kReportsModelProblems = (qxsim::ReportModelProblems(), true);

}  // namespace

QXSIM_EXPORT_CALL_COUNTER()

QXSIM_EXPORT int32_t QxPxiCfgApi_Initialize(uint64_t* session) {
  if (session == nullptr) return GuardedAndStored(__LINE__, [] { return Fail(qxsim::kInvalidArgument, __LINE__); });
  *session = 0;
  return qxsim::Answer([&] { return qxsim::tCall("QxPxiCfgApi_Initialize"); },
                       [&](const qxsim::tModel&) {
                         tLibraryState& state = State();
                         std::lock_guard<std::mutex> lock(state.mutex);
                         *session = state.nextSession++;
                         state.sessions.insert(*session);
                         return qxsim::kSuccess;
                       },
                       tStoredAnswer());
}

QXSIM_EXPORT int32_t QxPxiCfgApi_Finalize(uint64_t session) {
  return qxsim::Answer([&] { return qxsim::tCall("QxPxiCfgApi_Finalize").With("session", session); },
                       [&](const qxsim::tModel&) {
                         bool known = false;
                         {
                           tLibraryState& state = State();
                           std::lock_guard<std::mutex> lock(state.mutex);
                           known = state.sessions.erase(session) != 0;
                         }
                         return known ? qxsim::kSuccess : Fail(qxsim::kUnknownSession, __LINE__);
                       },
                       tStoredAnswer());
}

QXSIM_EXPORT int32_t QxPxiCfgApi_GetComponentList(uint64_t session, uint32_t kind, uint64_t* components,
                                                  uint32_t* count) {
  const auto describe = [&] {
    return qxsim::tCall("QxPxiCfgApi_GetComponentList").With("session", session).With("kind", kind);
  };
  return qxsim::Serve(
      describe,
      [&](const qxsim::tModel& model, const std::optional<qxsim::tFault>& fault) {
        if (fault && fault->result != qxsim::kBufferTooSmall) return Fail(*fault, __LINE__);
        if (!IsSession(session)) return Fail(qxsim::kUnknownSession, __LINE__);
        if (count == nullptr) return Fail(qxsim::kInvalidArgument, __LINE__);
        const std::vector<uint64_t> handles = ComponentsOfKind(model, kind);
        const uint32_t needed = static_cast<uint32_t>(handles.size());
        if (fault) {  // another round, with the true count
          *count = needed;
          return Fail(*fault, __LINE__);
        }
        if (*count < needed) {
          *count = needed;
          return Fail(qxsim::kBufferTooSmall, __LINE__);
        }
        if (components == nullptr && needed != 0) return Fail(qxsim::kInvalidArgument, __LINE__);
        if (needed != 0) std::memcpy(components, handles.data(), handles.size() * sizeof(uint64_t));
        *count = needed;
        return qxsim::kSuccess;
      },
      tStoredAnswer());
}

QXSIM_EXPORT int32_t QxPxiCfgApi_GetAttribute(uint64_t session, uint64_t component, uint32_t attribute,
                                              void* buffer, uint32_t* size) {
  const auto describe = [&] {
    return qxsim::tCall("QxPxiCfgApi_GetAttribute")
        .With("session", session)
        .With("component", component)
        .With("attribute", attribute);
  };
  return qxsim::Serve(
      describe,
      [&](const qxsim::tModel& model, const std::optional<qxsim::tFault>& fault) {
        if (fault && fault->result != qxsim::kBufferTooSmall) return Fail(*fault, __LINE__);
        if (!IsSession(session)) return Fail(qxsim::kUnknownSession, __LINE__);
        if (size == nullptr) return Fail(qxsim::kInvalidArgument, __LINE__);
        const tJson* found = FindComponent(model, component);
        if (found == nullptr) return Fail(qxsim::kNotFound, __LINE__);
        const tJson* value = AttributeValue(*found, attribute);
        if (value == nullptr) return Fail(qxsim::kNotFound, __LINE__);
        std::string bytes;
        const int32_t encoded = Encode(*value, bytes);
        if (encoded != 0) return Fail(encoded, __LINE__);
        const uint32_t needed = static_cast<uint32_t>(bytes.size());
        if (fault) {  // another round, with the true size
          *size = needed;
          return Fail(*fault, __LINE__);
        }
        if (*size < needed) {
          *size = needed;
          return Fail(qxsim::kBufferTooSmall, __LINE__);
        }
        if (buffer == nullptr) return Fail(qxsim::kInvalidArgument, __LINE__);
        std::memcpy(buffer, bytes.data(), bytes.size());
        *size = needed;
        return qxsim::kSuccess;
      },
      tStoredAnswer());
}

QXSIM_EXPORT int32_t QxPxiCfgApi_GetDeviceBusDevFunc(uint64_t session, uint64_t component, uint8_t* bus,
                                                     uint8_t* device, uint8_t* function) {
  const auto describe = [&] {
    return qxsim::tCall("QxPxiCfgApi_GetDeviceBusDevFunc").With("session", session).With("component", component);
  };
  return qxsim::Answer(
      describe,
      [&](const qxsim::tModel& model) {
        if (!IsSession(session)) return Fail(qxsim::kUnknownSession, __LINE__);
        if (bus == nullptr || device == nullptr || function == nullptr) return Fail(qxsim::kInvalidArgument, __LINE__);
        const tJson* found = FindComponent(model, component);
        if (found == nullptr) return Fail(qxsim::kNotFound, __LINE__);
        const tJson* pci = qxsim::Member(*found, "pci");
        if (pci == nullptr) return Fail(qxsim::kNotFound, __LINE__);
        uint8_t numbers[3] = {};
        if (!PciNumber(*pci, "bus", numbers[0]) || !PciNumber(*pci, "device", numbers[1]) ||
            !PciNumber(*pci, "function", numbers[2])) {
          return Fail(qxsim::kWrongType, __LINE__);
        }
        *bus = numbers[0];
        *device = numbers[1];
        *function = numbers[2];
        return qxsim::kSuccess;
      },
      tStoredAnswer());
}

QXSIM_EXPORT int32_t QxPxiCfgApi_GetContainingChassis(uint64_t session, uint64_t component, uint64_t* chassis) {
  const auto describe = [&] {
    return qxsim::tCall("QxPxiCfgApi_GetContainingChassis").With("session", session).With("component", component);
  };
  return qxsim::Answer(
      describe,
      [&](const qxsim::tModel& model) {
        if (!IsSession(session)) return Fail(qxsim::kUnknownSession, __LINE__);
        if (chassis == nullptr) return Fail(qxsim::kInvalidArgument, __LINE__);
        const tJson* found = FindComponent(model, component);
        if (found == nullptr) return Fail(qxsim::kNotFound, __LINE__);
        const tJson* container = qxsim::Member(*found, "chassis");
        uint64_t handle = 0;
        if (container == nullptr || !qxsim::ToU64(*container, handle) || handle == 0) {
          return Fail(qxsim::kNotFound, __LINE__);
        }
        *chassis = handle;
        return qxsim::kSuccess;
      },
      tStoredAnswer());
}

// The stored status is shared by every session (and answers even for a
// session that failed to initialise).
QXSIM_EXPORT int32_t QxPxiCfgApi_GetLastStatus(uint64_t session, tCfgApiStatus* status) {
  return qxsim::Answer([&] { return qxsim::tCall("QxPxiCfgApi_GetLastStatus").With("session", session); },
                       [&](const qxsim::tModel&) {
                         if (status == nullptr) return qxsim::kInvalidArgument;
                         tLibraryState& state = State();
                         std::lock_guard<std::mutex> lock(state.mutex);
                         *status = state.lastStatus;
                         return qxsim::kSuccess;
                       });
}

#ifndef QXSIM_WITHOUT_QxPxiCfgApi_ClearStatus
QXSIM_EXPORT int32_t QxPxiCfgApi_ClearStatus(uint64_t session) {
  return qxsim::Answer([&] { return qxsim::tCall("QxPxiCfgApi_ClearStatus").With("session", session); },
                       [&](const qxsim::tModel&) {
                         tLibraryState& state = State();
                         std::lock_guard<std::mutex> lock(state.mutex);
                         state.lastStatus = tCfgApiStatus{};
                         return qxsim::kSuccess;
                       });
}
#endif

// Resolved by the library but never called: they answer "not supported".
#define QXSIM_UNSUPPORTED(entry) \
  QXSIM_EXPORT int32_t entry() { return qxsim::Unsupported(#entry, tStoredAnswer()); }

QXSIM_UNSUPPORTED(QxPxiCfgApi_ReenumerateSystem)
QXSIM_UNSUPPORTED(QxPxiCfgApi_RegisterNotificationHandler)
QXSIM_UNSUPPORTED(QxPxiCfgApi_UnregisterNotificationHandler)
QXSIM_UNSUPPORTED(QxPxiCfgApi_FlushNotificationQueue)
QXSIM_UNSUPPORTED(QxPxiCfgApi_GetComponentCount)
QXSIM_UNSUPPORTED(QxPxiCfgApi_CreatePxi1ControllerAndChassis)
QXSIM_UNSUPPORTED(QxPxiCfgApi_DeleteComponent)
QXSIM_UNSUPPORTED(QxPxiCfgApi_GetChassisOrControllerRoot)
QXSIM_UNSUPPORTED(QxPxiCfgApi_GetController)
QXSIM_UNSUPPORTED(QxPxiCfgApi_GetControllerFromChassis)
QXSIM_UNSUPPORTED(QxPxiCfgApi_IdentifyPxi1Controller)
QXSIM_UNSUPPORTED(QxPxiCfgApi_GetChassis)
QXSIM_UNSUPPORTED(QxPxiCfgApi_IdentifyPxi1Chassis)
QXSIM_UNSUPPORTED(QxPxiCfgApi_GetContainedPeripherals)
QXSIM_UNSUPPORTED(QxPxiCfgApi_GetChassisBusList)
QXSIM_UNSUPPORTED(QxPxiCfgApi_GetUpstreamVexoCard)
QXSIM_UNSUPPORTED(QxPxiCfgApi_GetDownstreamController)
QXSIM_UNSUPPORTED(QxPxiCfgApi_StartBatchUpdate)
QXSIM_UNSUPPORTED(QxPxiCfgApi_RevertBatchUpdate)
QXSIM_UNSUPPORTED(QxPxiCfgApi_FinishBatchUpdate)
QXSIM_UNSUPPORTED(QxPxiCfgApi_GetTriggerRoute)
QXSIM_UNSUPPORTED(QxPxiCfgApi_SetTriggerRoute)
QXSIM_UNSUPPORTED(QxPxiCfgApi_GetLineReservation)
QXSIM_UNSUPPORTED(QxPxiCfgApi_SetLineReservation)
QXSIM_UNSUPPORTED(QxPxiCfgApi_SetAttribute)

#undef QXSIM_UNSUPPORTED

// The called entries have exactly the call forms the library uses.
namespace {
namespace api = nQXHALVEK100::nCfgApi;
static_assert(std::is_same_v<decltype(&QxPxiCfgApi_Initialize), api::tInitialize>, "call form");
static_assert(std::is_same_v<decltype(&QxPxiCfgApi_Finalize), api::tFinalize>, "call form");
static_assert(std::is_same_v<decltype(&QxPxiCfgApi_GetComponentList), api::tGetComponentList>, "call form");
static_assert(std::is_same_v<decltype(&QxPxiCfgApi_GetDeviceBusDevFunc), api::tGetDeviceBusDevFunc>, "call form");
static_assert(std::is_same_v<decltype(&QxPxiCfgApi_GetContainingChassis), api::tGetContainingChassis>, "call form");
static_assert(std::is_same_v<decltype(&QxPxiCfgApi_GetAttribute), api::tGetAttribute>, "call form");
static_assert(std::is_same_v<decltype(&QxPxiCfgApi_GetLastStatus), api::tGetLastStatus>, "call form");
}  // namespace
