// Stand-in of the SMBus library "qxsmbus.dll": buses by name from the model's
// "smbus" section, their attributes, a real per-bus lock, and the simulated
// devices of sim/qxsmbus/SmBusDevices.h answering transfers. Every call is
// written to the transaction log (sim/qxsmbus/SmBusLog.h).
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

#include "pxismbuswrapper/SmBusInterface.h"
#include "sim/common/SimCodes.h"
#include "sim/common/SimExport.h"
#include "sim/common/SimFaults.h"
#include "sim/common/SimGuard.h"
#include "sim/common/SimModel.h"
#include "sim/qxsmbus/SmBusDevices.h"
#include "sim/qxsmbus/SmBusLog.h"

namespace {
using qxsim::smbus::Hex;
using qxsim::smbus::tAnswer;
using qxsim::smbus::tTransfer;

constexpr uint64_t kFirstHandle = 0x5B000001;
constexpr uint32_t kAttributeEnable = nQXHALVEK100::nSmBus::kAttributeEnable;

struct tHandle {
  std::string bus;  // as the caller named it
  uint32_t enable = 0;
};

// A bus's lock belongs to one handle at a time; that handle may lock it again
// and must unlock it as often. Calls through other handles wait meanwhile.
struct tBusRuntime {
  uint64_t lockOwner = 0;
  uint32_t lockDepth = 0;
  qxsim::smbus::tBusState devices;
};

struct tLibraryState {
  std::mutex mutex;
  std::condition_variable released;
  std::map<uint64_t, tHandle> handles;
  std::map<std::string, tBusRuntime, qxsim::tLessIgnoringCase> buses;  // by name, letter case ignored
  uint64_t nextHandle = kFirstHandle;
};

tLibraryState& State() {
  static tLibraryState* state = new tLibraryState();  // never destroyed: calls may come during exit
  return *state;
}

void Log(const std::string& bus, const char* entry, const std::string& arguments, int32_t result) {
  qxsim::smbus::AppendLog(bus + " " + entry + arguments + " -> " + std::to_string(result));
}

// The bus a handle was opened on; empty for a handle never given out.
std::string BusOfHandle(uint64_t handle) {
  tLibraryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  const auto found = state.handles.find(handle);
  return found != state.handles.end() ? found->second.bus : std::string();
}

enum class tWait { kForBus, kNever };

// Finds the handle's bus; with kForBus waits until no other handle holds the
// bus lock. False when the handle was closed meanwhile (or never given out).
bool WaitForBus(std::unique_lock<std::mutex>& lock, uint64_t handle, tWait wait, tBusRuntime*& bus) {
  tLibraryState& state = State();
  for (;;) {
    const auto found = state.handles.find(handle);
    if (found == state.handles.end()) return false;
    bus = &state.buses[found->second.bus];
    if (wait == tWait::kNever || bus->lockOwner == 0 || bus->lockOwner == handle) return true;
    state.released.wait(lock);
  }
}

// The common path of every call on an open handle: fault injection, the
// handle check, then the body under the library state's lock (for transfers
// and Lock, once the bus is free for this handle). The body returns the
// call's result; the call is logged with it.
template <typename tBody>
int32_t OnBus(const char* entry, uint64_t handle, qxsim::tCall call, const std::string& arguments, tWait wait,
              tBody body) {
  std::string busName;
  const auto describe = [&] {
    busName = BusOfHandle(handle);
    call.With("handle", handle).With("bus", busName);
    return call;
  };
  return qxsim::Serve(describe, [&](const qxsim::tModel& model, const std::optional<qxsim::tFault>& fault) {
    const char* shortName = entry + std::strlen("QXSMBus");
    const std::string shown = busName.empty() ? "?" : busName;
    if (fault) {
      Log(shown, shortName, arguments, fault->result);
      return fault->result;
    }
    tLibraryState& state = State();
    std::unique_lock<std::mutex> lock(state.mutex);
    tBusRuntime* bus = nullptr;
    int32_t result = qxsim::kUnknownSession;
    if (WaitForBus(lock, handle, wait, bus)) result = body(model, state.handles[handle], *bus);
    Log(shown, shortName, arguments, result);
    return result;
  });
}

// A transfer to a device of the handle's bus.
int32_t Transfer(const char* entry, uint64_t handle, const tTransfer& transfer, const std::string& arguments,
                 tAnswer& answer) {
  qxsim::tCall call(entry);
  call.With("address", transfer.address);
  if (transfer.kind == tTransfer::kReadByte || transfer.kind == tTransfer::kReadWord ||
      transfer.kind == tTransfer::kReadBlock) {
    call.With("command", transfer.command);
  }
  if (transfer.kind == tTransfer::kSendByte) call.With("data", transfer.data);
  if (transfer.kind == tTransfer::kSendByte || transfer.kind == tTransfer::kReceiveByte) {
    call.With("flag", transfer.pec);
  }
  return OnBus(entry, handle, call, arguments, tWait::kForBus,
               [&](const qxsim::tModel& model, tHandle& open, tBusRuntime& bus) {
                 const qxsim::tJson* described = qxsim::smbus::FindBus(model, open.bus);
                 if (described == nullptr) return qxsim::kNotFound;  // the model no longer has the bus
                 return qxsim::smbus::Perform(*described, model, bus.devices, transfer, answer);
               });
}

std::string Pec(uint32_t flag) { return " pec=" + std::to_string(flag); }

}  // namespace

QXSIM_EXPORT_CALL_COUNTER()
QXSIM_EXPORT_SMBUS_LOG()

QXSIM_EXPORT int32_t QXSMBusOpen(const char* busName, uint64_t* handle) {
  std::string name;
  const auto describe = [&] {
    name = busName != nullptr ? busName : "";
    return qxsim::tCall("QXSMBusOpen").With("bus", name);
  };
  return qxsim::Serve(describe, [&](const qxsim::tModel& model, const std::optional<qxsim::tFault>& fault) {
    int32_t result = qxsim::kSuccess;
    if (fault) {
      result = fault->result;
    } else if (busName == nullptr || handle == nullptr) {
      result = qxsim::kInvalidArgument;
    } else if (qxsim::smbus::FindBus(model, name) == nullptr) {
      result = qxsim::kNotFound;
    } else {
      tLibraryState& state = State();
      std::lock_guard<std::mutex> lock(state.mutex);
      *handle = state.nextHandle++;
      state.handles[*handle].bus = name;
    }
    if (result != qxsim::kSuccess && handle != nullptr) *handle = 0;
    Log(name, "Open", "", result);
    return result;
  });
}

QXSIM_EXPORT int32_t QXSMBusClose(uint64_t handle) {
  return qxsim::Guarded([&] {
    return OnBus("QXSMBusClose", handle, qxsim::tCall("QXSMBusClose"), "", tWait::kNever,
                 [&](const qxsim::tModel&, tHandle&, tBusRuntime& bus) {
                   tLibraryState& state = State();
                   if (bus.lockOwner == handle) {
                     bus.lockOwner = 0;
                     bus.lockDepth = 0;
                   }
                   state.handles.erase(handle);
                   state.released.notify_all();
                   return qxsim::kSuccess;
                 });
  });
}

QXSIM_EXPORT int32_t QXSMBusLock(uint64_t handle) {
  return qxsim::Guarded([&] {
    return OnBus("QXSMBusLock", handle, qxsim::tCall("QXSMBusLock"), "", tWait::kForBus,
                 [&](const qxsim::tModel&, tHandle&, tBusRuntime& bus) {
                   bus.lockOwner = handle;
                   ++bus.lockDepth;
                   return qxsim::kSuccess;
                 });
  });
}

QXSIM_EXPORT int32_t QXSMBusUnlock(uint64_t handle) {
  return qxsim::Guarded([&] {
    return OnBus("QXSMBusUnlock", handle, qxsim::tCall("QXSMBusUnlock"), "", tWait::kNever,
                 [&](const qxsim::tModel&, tHandle&, tBusRuntime& bus) {
                   if (bus.lockOwner != handle) return qxsim::kBusNotLocked;
                   if (--bus.lockDepth == 0) {
                     bus.lockOwner = 0;
                     State().released.notify_all();
                   }
                   return qxsim::kSuccess;
                 });
  });
}

QXSIM_EXPORT int32_t QXSMBusGetAttribute(uint64_t handle, uint32_t attribute, void* value) {
  return qxsim::Guarded([&] {
    return OnBus("QXSMBusGetAttribute", handle, qxsim::tCall("QXSMBusGetAttribute").With("attribute", attribute),
                 " " + std::to_string(attribute), tWait::kNever,
                 [&](const qxsim::tModel& model, tHandle& open, tBusRuntime&) {
                   if (value == nullptr) return qxsim::kInvalidArgument;
                   if (attribute == kAttributeEnable) {
                     std::memcpy(value, &open.enable, sizeof open.enable);
                     return qxsim::kSuccess;
                   }
                   const qxsim::tJson* described = qxsim::smbus::FindBus(model, open.bus);
                   if (described == nullptr) return qxsim::kNotFound;
                   uint32_t number = 0;
                   uint32_t width = 0;
                   const int32_t result = qxsim::smbus::ReadBusAttribute(*described, attribute, number, width);
                   if (result != qxsim::kSuccess) return result;
                   if (width == sizeof(uint16_t)) {
                     const auto narrow = static_cast<uint16_t>(number);
                     std::memcpy(value, &narrow, sizeof narrow);
                   } else {
                     std::memcpy(value, &number, sizeof number);
                   }
                   return qxsim::kSuccess;
                 });
  });
}

QXSIM_EXPORT int32_t QXSMBusSetAttribute(uint64_t handle, uint32_t attribute, const void* value) {
  return qxsim::Guarded([&] {
    uint32_t shown = 0;
    if (value != nullptr) std::memcpy(&shown, value, sizeof shown);
    return OnBus("QXSMBusSetAttribute", handle, qxsim::tCall("QXSMBusSetAttribute").With("attribute", attribute),
                 " " + std::to_string(attribute) + "=" + std::to_string(shown), tWait::kNever,
                 [&](const qxsim::tModel&, tHandle& open, tBusRuntime&) {
                   if (value == nullptr) return qxsim::kInvalidArgument;
                   if (attribute != kAttributeEnable) return qxsim::kReadOnly;
                   std::memcpy(&open.enable, value, sizeof open.enable);
                   return qxsim::kSuccess;
                 });
  });
}

QXSIM_EXPORT int32_t QXSMBusQuickWrite(uint64_t handle, uint8_t address) {
  return qxsim::Guarded([&] {
    tTransfer transfer;
    transfer.kind = tTransfer::kQuickWrite;
    transfer.address = address;
    tAnswer answer;
    return Transfer("QXSMBusQuickWrite", handle, transfer, " " + Hex(address), answer);
  });
}

QXSIM_EXPORT int32_t QXSMBusSendByte(uint64_t handle, uint8_t address, uint8_t data, uint32_t flag) {
  return qxsim::Guarded([&] {
    tTransfer transfer;
    transfer.kind = tTransfer::kSendByte;
    transfer.address = address;
    transfer.data = data;
    transfer.pec = flag;
    tAnswer answer;
    return Transfer("QXSMBusSendByte", handle, transfer, " " + Hex(address) + " " + Hex(data) + Pec(flag), answer);
  });
}

QXSIM_EXPORT int32_t QXSMBusReceiveByte(uint64_t handle, uint8_t address, uint32_t flag, uint8_t* data) {
  return qxsim::Guarded([&] {
    if (data == nullptr) return qxsim::kInvalidArgument;
    tTransfer transfer;
    transfer.kind = tTransfer::kReceiveByte;
    transfer.address = address;
    transfer.pec = flag;
    tAnswer answer;
    const int32_t result = Transfer("QXSMBusReceiveByte", handle, transfer, " " + Hex(address) + Pec(flag), answer);
    if (result == qxsim::kSuccess) *data = static_cast<uint8_t>(answer.value);
    return result;
  });
}

QXSIM_EXPORT int32_t QXSMBusReadByte(uint64_t handle, uint8_t address, uint8_t command, uint32_t, uint8_t* data) {
  return qxsim::Guarded([&] {
    if (data == nullptr) return qxsim::kInvalidArgument;
    tTransfer transfer;
    transfer.kind = tTransfer::kReadByte;
    transfer.address = address;
    transfer.command = command;
    tAnswer answer;
    const int32_t result =
        Transfer("QXSMBusReadByte", handle, transfer, " " + Hex(address) + " " + Hex(command), answer);
    if (result == qxsim::kSuccess) *data = static_cast<uint8_t>(answer.value);
    return result;
  });
}

QXSIM_EXPORT int32_t QXSMBusReadWord(uint64_t handle, uint8_t address, uint8_t command, uint32_t, uint16_t* data) {
  return qxsim::Guarded([&] {
    if (data == nullptr) return qxsim::kInvalidArgument;
    tTransfer transfer;
    transfer.kind = tTransfer::kReadWord;
    transfer.address = address;
    transfer.command = command;
    tAnswer answer;
    const int32_t result =
        Transfer("QXSMBusReadWord", handle, transfer, " " + Hex(address) + " " + Hex(command), answer);
    if (result == qxsim::kSuccess) *data = answer.value;
    return result;
  });
}

#ifndef QXSIM_WITHOUT_QXSMBusReadBlock
// byteCount: in, the buffer's size; out, the bytes read. A block longer than
// the buffer arrives cut to the buffer's size.
QXSIM_EXPORT int32_t QXSMBusReadBlock(uint64_t handle, uint8_t address, uint8_t command, uint32_t,
                                      uint32_t* byteCount, uint8_t* data) {
  return qxsim::Guarded([&] {
    if (byteCount == nullptr || data == nullptr) return qxsim::kInvalidArgument;
    tTransfer transfer;
    transfer.kind = tTransfer::kReadBlock;
    transfer.address = address;
    transfer.command = command;
    tAnswer answer;
    const int32_t result =
        Transfer("QXSMBusReadBlock", handle, transfer, " " + Hex(address) + " " + Hex(command), answer);
    if (result != qxsim::kSuccess) return result;
    const size_t count = answer.block.size() < *byteCount ? answer.block.size() : *byteCount;
    std::memcpy(data, answer.block.data(), count);
    *byteCount = static_cast<uint32_t>(count);
    return result;
  });
}
#endif

// Resolved by the library but never called: they answer "not supported".
#define QXSIM_UNSUPPORTED(entry) \
  QXSIM_EXPORT int32_t entry() { return qxsim::Unsupported(#entry); }

QXSIM_UNSUPPORTED(QXSMBusQuickRead)
QXSIM_UNSUPPORTED(QXSMBusWriteByte)
QXSIM_UNSUPPORTED(QXSMBusWriteWord)
QXSIM_UNSUPPORTED(QXSMBusProcessCall)
QXSIM_UNSUPPORTED(QXSMBusWriteBlock)
QXSIM_UNSUPPORTED(QXSMBusGetChassisEEPROM)
QXSIM_UNSUPPORTED(QXSMBusReadI2CEEPROM)
QXSIM_UNSUPPORTED(QXSMBusWriteFirmware)

#undef QXSIM_UNSUPPORTED

// The called entries have exactly the call forms the library uses.
namespace {
namespace api = nQXHALVEK100::nSmBus;
static_assert(std::is_same_v<decltype(&QXSMBusOpen), api::tOpen>, "call form");
static_assert(std::is_same_v<decltype(&QXSMBusClose), api::tClose>, "call form");
static_assert(std::is_same_v<decltype(&QXSMBusLock), api::tLock>, "call form");
static_assert(std::is_same_v<decltype(&QXSMBusUnlock), api::tUnlock>, "call form");
static_assert(std::is_same_v<decltype(&QXSMBusGetAttribute), api::tGetAttribute>, "call form");
static_assert(std::is_same_v<decltype(&QXSMBusSetAttribute), api::tSetAttribute>, "call form");
static_assert(std::is_same_v<decltype(&QXSMBusQuickWrite), api::tQuickWrite>, "call form");
static_assert(std::is_same_v<decltype(&QXSMBusSendByte), api::tSendByte>, "call form");
static_assert(std::is_same_v<decltype(&QXSMBusReceiveByte), api::tReceiveByte>, "call form");
static_assert(std::is_same_v<decltype(&QXSMBusReadByte), api::tReadByte>, "call form");
static_assert(std::is_same_v<decltype(&QXSMBusReadWord), api::tReadWord>, "call form");
#ifndef QXSIM_WITHOUT_QXSMBusReadBlock
static_assert(std::is_same_v<decltype(&QXSMBusReadBlock), api::tReadBlock>, "call form");
#endif
}  // namespace
