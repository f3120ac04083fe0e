// Stand-in of the chassis management controller library "qxcmcapi.dll": the
// controllers of the "cmc" section of the system model, each reached by any
// of its addresses (a system module descriptor or a network address), with
// numbered attributes per index. Writes of the writable U32 attributes are
// seen by later reads, in this process and the next, while the model file
// keeps its content (sim/qxcmcapi/CmcWrites.h).
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

#include "qxcmcapiwrapper/CmcApiInterface.h"
#include "sim/common/SimCodes.h"
#include "sim/common/SimExport.h"
#include "sim/common/SimFaults.h"
#include "sim/common/SimGuard.h"
#include "sim/common/SimModel.h"
#include "sim/qxcmcapi/CmcWrites.h"

namespace {
using qxsim::tJson;

constexpr uint64_t kFirstSession = 0xC3C00001;
// Fan setting and fan speed setpoint: writable unless a controller names its own.
constexpr uint32_t kDefaultWritable[] = {0x20000211, 0x20100204};

struct tLibraryState {
  std::mutex mutex;
  std::map<uint64_t, std::string> sessions;  // session -> address it was opened on
  uint64_t nextSession = kFirstSession;
};

tLibraryState& State() {
  static tLibraryState* state = new tLibraryState();  // never destroyed: calls may come during exit
  return *state;
}

std::string Lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The addresses a controller answers to: "address" and the "addresses" list.
std::vector<std::string> Addresses(const tJson& controller) {
  std::vector<std::string> addresses;
  if (const tJson* one = qxsim::Member(controller, "address")) {
    if (one->is_string()) addresses.push_back(one->get<std::string>());
  }
  if (const tJson* many = qxsim::Member(controller, "addresses")) {
    if (many->is_array()) {
      for (const tJson& address : *many) {
        if (address.is_string()) addresses.push_back(address.get<std::string>());
      }
    }
  }
  return addresses;
}

const tJson* FindController(const qxsim::tModel& model, const std::string& address, std::string& identity) {
  const tJson* controllers = qxsim::Section(model, qxsim::kSectionCmc);
  if (controllers == nullptr || !controllers->is_array()) return nullptr;
  for (const tJson& controller : *controllers) {
    const std::vector<std::string> addresses = Addresses(controller);
    for (const std::string& candidate : addresses) {
      if (qxsim::EqualsIgnoringCase(candidate, address)) {
        identity = Lowered(addresses.front());
        return &controller;
      }
    }
  }
  return nullptr;
}

bool SessionAddress(uint64_t session, std::string& address) {
  tLibraryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  const auto found = state.sessions.find(session);
  if (found == state.sessions.end()) return false;
  address = found->second;
  return true;
}

// One attribute of a controller at an index: a list holds one value per
// index, a single value answers every index.
struct tLookup {
  int32_t code = 0;  // non-zero: the read fails with this code
  const tJson* value = nullptr;
  std::string identity;
};

tLookup Lookup(const qxsim::tModel& model, uint64_t session, uint32_t attribute, uint32_t index) {
  tLookup lookup;
  std::string address;
  if (!SessionAddress(session, address)) {
    lookup.code = qxsim::kUnknownSession;
    return lookup;
  }
  const tJson* controller = FindController(model, address, lookup.identity);
  if (controller == nullptr) {
    lookup.code = qxsim::kUnreachable;  // the controller left the model while the session was open
    return lookup;
  }
  const tJson* attributes = qxsim::Member(*controller, "attributes");
  const tJson* value = attributes != nullptr ? qxsim::NumberedMember(*attributes, attribute) : nullptr;
  if (value != nullptr && value->is_array()) value = index < value->size() ? &(*value)[index] : nullptr;
  if (value == nullptr) {
    lookup.code = qxsim::kNotFound;
    return lookup;
  }
  int32_t failure = 0;
  if (qxsim::IsFailure(*value, failure)) lookup.code = failure;
  lookup.value = value;
  return lookup;
}

bool IsWritable(const qxsim::tModel& model, const std::string& identity, uint32_t attribute) {
  std::string ignored;
  const tJson* controller = FindController(model, identity, ignored);
  const tJson* writable = controller != nullptr ? qxsim::Member(*controller, "writable") : nullptr;
  if (writable == nullptr || !writable->is_array()) {
    for (uint32_t number : kDefaultWritable) {
      if (number == attribute) return true;
    }
    return false;
  }
  for (const tJson& entry : *writable) {
    uint32_t number = 0;
    if (qxsim::ToU32(entry, number) && number == attribute) return true;
  }
  return false;
}

// What a write to a writable attribute left there, if one did.
bool WrittenValue(const qxsim::tModel& model, const tLookup& lookup, uint32_t attribute, uint32_t index,
                  uint32_t& value) {
  return IsWritable(model, lookup.identity, attribute) &&
         qxsim::cmc::WrittenValue(model, qxsim::cmc::tWriteKey{lookup.identity, attribute, index}, value);
}

uint32_t ToU32Reading(double reading) {
  if (!(reading > 0.0)) return 0;
  if (reading >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(std::llround(reading));
}

qxsim::tCall AttributeCall(const char* entryPoint, uint64_t session, uint32_t attribute, uint32_t index) {
  std::string address;
  SessionAddress(session, address);
  qxsim::tCall call(entryPoint);
  call.With("session", session).With("address", address).With("attribute", attribute).With("index", index);
  return call;
}

}  // namespace

QXSIM_EXPORT_CALL_COUNTER()

QXSIM_EXPORT int32_t QxCmcApi_OpenSession(const char* address, uint64_t* session) {
  if (address == nullptr || session == nullptr) return qxsim::kInvalidArgument;
  *session = 0;
  const auto describe = [&] { return qxsim::tCall("QxCmcApi_OpenSession").With("address", std::string(address)); };
  return qxsim::Answer(describe, [&](const qxsim::tModel& model) {
    std::string identity;
    if (FindController(model, address, identity) == nullptr) return qxsim::kUnreachable;
    tLibraryState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    *session = state.nextSession++;
    state.sessions[*session] = address;
    return qxsim::kSuccess;
  });
}

QXSIM_EXPORT int32_t QxCmcApi_CloseSession(uint64_t session) {
  const auto describe = [&] { return qxsim::tCall("QxCmcApi_CloseSession").With("session", session); };
  return qxsim::Answer(describe, [&](const qxsim::tModel&) {
    tLibraryState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.sessions.erase(session) != 0 ? qxsim::kSuccess : qxsim::kUnknownSession;
  });
}

// size: in, the buffer's size; out, the size the text needs with its
// terminator. A buffer too small gets nothing and the call fails with
// -313032, so the caller can ask again with the size written back.
QXSIM_EXPORT int32_t QxCmcApi_GetAttributeString(uint64_t session, uint32_t attribute, uint32_t index, char* buffer,
                                                 uint32_t* size) {
  const auto describe = [&] { return AttributeCall("QxCmcApi_GetAttributeString", session, attribute, index); };
  return qxsim::Serve(describe, [&](const qxsim::tModel& model, const std::optional<qxsim::tFault>& fault) {
    if (fault && fault->result != qxsim::kBufferTooSmall) return fault->result;
    if (size == nullptr) return qxsim::kInvalidArgument;
    const tLookup lookup = Lookup(model, session, attribute, index);
    if (lookup.code != 0) return lookup.code;
    if (!lookup.value->is_string()) return qxsim::kWrongType;
    const std::string& text = lookup.value->get_ref<const std::string&>();
    const uint32_t capacity = buffer != nullptr ? *size : 0;
    const uint32_t needed = qxsim::CopyTextOut(text, fault ? nullptr : buffer, capacity);
    *size = needed;
    return fault || needed > capacity ? qxsim::kBufferTooSmall : qxsim::kSuccess;
  });
}

QXSIM_EXPORT int32_t QxCmcApi_GetAttributeD64(uint64_t session, uint32_t attribute, uint32_t index, double* value) {
  const auto describe = [&] { return AttributeCall("QxCmcApi_GetAttributeD64", session, attribute, index); };
  return qxsim::Answer(describe, [&](const qxsim::tModel& model) {
    if (value == nullptr) return qxsim::kInvalidArgument;
    const tLookup lookup = Lookup(model, session, attribute, index);
    if (lookup.code != 0) return lookup.code;
    uint32_t written = 0;
    if (WrittenValue(model, lookup, attribute, index, written)) {
      *value = written;
      return qxsim::kSuccess;
    }
    double reading = 0.0;
    if (!qxsim::ToReading(*lookup.value, reading)) return qxsim::kWrongType;
    *value = reading;
    return qxsim::kSuccess;
  });
}

QXSIM_EXPORT int32_t QxCmcApi_GetAttributeU32(uint64_t session, uint32_t attribute, uint32_t index, uint32_t* value) {
  const auto describe = [&] { return AttributeCall("QxCmcApi_GetAttributeU32", session, attribute, index); };
  return qxsim::Answer(describe, [&](const qxsim::tModel& model) {
    if (value == nullptr) return qxsim::kInvalidArgument;
    const tLookup lookup = Lookup(model, session, attribute, index);
    if (lookup.code != 0) return lookup.code;
    uint32_t written = 0;
    if (WrittenValue(model, lookup, attribute, index, written)) {
      *value = written;
      return qxsim::kSuccess;
    }
    uint32_t number = 0;
    double reading = 0.0;
    if (qxsim::ToU32(*lookup.value, number)) {
      *value = number;
    } else if (qxsim::ToReading(*lookup.value, reading)) {
      *value = ToU32Reading(reading);  // a drifting fan speed, say
    } else {
      return qxsim::kWrongType;
    }
    return qxsim::kSuccess;
  });
}

QXSIM_EXPORT int32_t QxCmcApi_SetAttributeU32(uint64_t session, uint32_t attribute, uint32_t index, uint32_t value) {
  const auto describe = [&] { return AttributeCall("QxCmcApi_SetAttributeU32", session, attribute, index); };
  return qxsim::Answer(describe, [&](const qxsim::tModel& model) {
    const tLookup lookup = Lookup(model, session, attribute, index);
    if (lookup.code != 0) return lookup.code;
    if (!IsWritable(model, lookup.identity, attribute)) return qxsim::kReadOnly;
    qxsim::cmc::RememberWrite(model, qxsim::cmc::tWriteKey{lookup.identity, attribute, index}, value);
    return qxsim::kSuccess;
  });
}

// Resolved by the library but never called: they answer "not supported".
#define QXSIM_UNSUPPORTED(entry) \
  QXSIM_EXPORT int32_t entry() { return qxsim::Unsupported(#entry); }

QXSIM_UNSUPPORTED(QxCmcApi_SetAttributeString)
QXSIM_UNSUPPORTED(QxCmcApi_SetAttributeD64)
QXSIM_UNSUPPORTED(QxCmcApi_StartBatchUpdate)
QXSIM_UNSUPPORTED(QxCmcApi_RevertBatchUpdate)
QXSIM_UNSUPPORTED(QxCmcApi_CommitBatchUpdate)
QXSIM_UNSUPPORTED(QxCmcApi_FirmwareUpdate)
QXSIM_UNSUPPORTED(QxCmcApi_Raw)
#ifndef QXSIM_WITHOUT_QxCmcApi_ReadMemory
QXSIM_UNSUPPORTED(QxCmcApi_ReadMemory)
#endif

#undef QXSIM_UNSUPPORTED

// The called entries have exactly the call forms the library uses.
namespace {
namespace api = nQXHALVEK100::nCmcApi;
static_assert(std::is_same_v<decltype(&QxCmcApi_OpenSession), api::tOpenSession>, "call form");
static_assert(std::is_same_v<decltype(&QxCmcApi_CloseSession), api::tCloseSession>, "call form");
static_assert(std::is_same_v<decltype(&QxCmcApi_GetAttributeString), api::tGetAttributeString>, "call form");
static_assert(std::is_same_v<decltype(&QxCmcApi_GetAttributeD64), api::tGetAttributeD64>, "call form");
static_assert(std::is_same_v<decltype(&QxCmcApi_GetAttributeU32), api::tGetAttributeU32>, "call form");
static_assert(std::is_same_v<decltype(&QxCmcApi_SetAttributeU32), api::tSetAttributeU32>, "call form");
}  // namespace
