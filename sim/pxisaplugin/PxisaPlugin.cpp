// Stand-in of a vendor's PXISA system-module plug-in. The model's "pxisa"
// section names, per vendor and model, how many system modules the plug-in
// reports and the SMBus it serves; SMBus operations on that bus reach the same
// simulated devices as the SMBus library stand-in (sim/qxsmbus/SmBusDevices.h).
// Every call is written to this plug-in's own transaction log. (Helpers that
// only one entry uses are unused in the variants that lack that entry.)
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

#include "pxiewrapper/PxisaInterface.h"
#include "sim/common/SimCodes.h"
#include "sim/common/SimExport.h"
#include "sim/common/SimFaults.h"
#include "sim/common/SimGuard.h"
#include "sim/common/SimModel.h"
#include "sim/qxsmbus/SmBusDevices.h"
#include "sim/qxsmbus/SmBusLog.h"

namespace {
using qxsim::tJson;
using qxsim::smbus::Hex;
using qxsim::smbus::tAnswer;
using qxsim::smbus::tTransfer;
namespace pxisa = nQXHALVEK100::nPxisa;

struct tPlugInState {
  std::mutex mutex;
  std::map<std::string, qxsim::smbus::tBusState> buses;  // by the name the model gives
};

tPlugInState& State() {
  static tPlugInState* state = new tPlugInState();  // never destroyed: calls may come during exit
  return *state;
}

std::string TextOf(const tJson& entry, const char* name) {
  const tJson* member = qxsim::Member(entry, name);
  return member != nullptr && member->is_string() ? member->get<std::string>() : std::string();
}

const tJson* Modules(const qxsim::tModel& model) {
  const tJson* section = qxsim::Section(model, qxsim::kSectionPxisa);
  const tJson* modules = section != nullptr ? qxsim::Member(*section, "modules") : nullptr;
  return modules != nullptr && modules->is_array() ? modules : nullptr;
}

[[maybe_unused]] const tJson* FindByModel(const qxsim::tModel& model, const std::string& vendor,
                                         const std::string& modelName) {
  const tJson* modules = Modules(model);
  if (modules == nullptr) return nullptr;
  for (const tJson& entry : *modules) {
    if (qxsim::EqualsIgnoringCase(TextOf(entry, "vendor"), vendor) &&
        qxsim::EqualsIgnoringCase(TextOf(entry, "model"), modelName)) {
      return &entry;
    }
  }
  return nullptr;
}

// The entry that serves the bus; an entry with a "module" serves only
// operations that name that module field.
[[maybe_unused]] const tJson* FindByBus(const qxsim::tModel& model, const std::string& module, const std::string& bus) {
  const tJson* modules = Modules(model);
  if (modules == nullptr) return nullptr;
  for (const tJson& entry : *modules) {
    if (!qxsim::EqualsIgnoringCase(TextOf(entry, "bus"), bus)) continue;
    if (qxsim::Member(entry, "module") != nullptr && TextOf(entry, "module") != module) continue;
    return &entry;
  }
  return nullptr;
}

[[maybe_unused]] const char* OperationName(uint32_t operation) {
  switch (operation) {
    case pxisa::kOperationReadByte: return "ReadByte";
    case pxisa::kOperationReadWord: return "ReadWord";
    case pxisa::kOperationReadBlock: return "ReadBlock";
    default: return "Operation";
  }
}

[[maybe_unused]] int32_t Perform(const qxsim::tModel& model, const std::string& busName, uint32_t operation,
                                 const tTransfer& transfer, uint32_t* byteCount, void* data) {
  const uint32_t wanted = operation == pxisa::kOperationReadByte ? 1 : operation == pxisa::kOperationReadWord ? 2 : 0;
  if (operation != pxisa::kOperationReadBlock && wanted == 0) return qxsim::kNotSupported;
  if (*byteCount < wanted) return qxsim::kInvalidArgument;
  const tJson* bus = qxsim::smbus::FindBus(model, busName);
  if (bus == nullptr) return qxsim::kNotFound;
  tAnswer answer;
  int32_t result = qxsim::kSuccess;
  {
    tPlugInState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    result = qxsim::smbus::Perform(*bus, model, state.buses[busName], transfer, answer);
  }
  if (result != qxsim::kSuccess) return result;
  if (operation == pxisa::kOperationReadBlock) {
    const size_t count = answer.block.size() < *byteCount ? answer.block.size() : *byteCount;
    std::memcpy(data, answer.block.data(), count);
    *byteCount = static_cast<uint32_t>(count);
  } else if (operation == pxisa::kOperationReadByte) {
    *static_cast<uint8_t*>(data) = static_cast<uint8_t>(answer.value);
    *byteCount = 1;
  } else {
    const uint8_t bytes[2] = {static_cast<uint8_t>(answer.value & 0xFF), static_cast<uint8_t>(answer.value >> 8)};
    std::memcpy(data, bytes, sizeof bytes);
    *byteCount = 2;
  }
  return qxsim::kSuccess;
}
}  // namespace

QXSIM_EXPORT_CALL_COUNTER()
QXSIM_EXPORT_SMBUS_LOG()

#ifndef QXSIM_WITHOUT_PXISA_SystemModule_GetCount
// The number of system modules of the vendor's model: the entry's "count"
// (1 when it gives none), 0 for a model the plug-in does not know.
QXSIM_EXPORT int32_t PXISA_SystemModule_GetCount(const char* vendor, const char* model, uint32_t* count) {
  std::string vendorName;
  std::string modelName;
  const auto describe = [&] {
    vendorName = vendor != nullptr ? vendor : "";
    modelName = model != nullptr ? model : "";
    return qxsim::tCall("PXISA_SystemModule_GetCount").With("vendor", vendorName).With("model", modelName);
  };
  return qxsim::Serve(describe, [&](const qxsim::tModel& current, const std::optional<qxsim::tFault>& fault) {
    int32_t result = qxsim::kSuccess;
    if (fault) {
      result = fault->result;
    } else if (vendor == nullptr || model == nullptr || count == nullptr) {
      result = qxsim::kInvalidArgument;
    } else {
      uint32_t modules = 0;
      if (const tJson* entry = FindByModel(current, vendorName, modelName)) {
        modules = 1;
        if (const tJson* given = qxsim::Member(*entry, "count")) qxsim::ToU32(*given, modules);
      }
      *count = modules;
    }
    qxsim::smbus::AppendLog(vendorName + "/" + modelName + " GetCount -> " + std::to_string(result));
    return result;
  });
}
#endif

#ifndef QXSIM_WITHOUT_PXISA_SystemModule_SMBusOperation
QXSIM_EXPORT int32_t PXISA_SystemModule_SMBusOperation(const char* moduleField, const char* busName,
                                                       uint32_t operation, uint32_t address, uint32_t command,
                                                       uint32_t, uint32_t, uint64_t, uint32_t* byteCount,
                                                       void* data) {
  std::string module;
  std::string bus;
  const auto describe = [&] {
    module = moduleField != nullptr ? moduleField : "";
    bus = busName != nullptr ? busName : "";
    return qxsim::tCall("PXISA_SystemModule_SMBusOperation")
        .With("module", module)
        .With("bus", bus)
        .With("operation", operation)
        .With("address", address)
        .With("command", command);
  };
  return qxsim::Serve(describe, [&](const qxsim::tModel& current, const std::optional<qxsim::tFault>& fault) {
    int32_t result = qxsim::kSuccess;
    if (fault) {
      result = fault->result;
    } else if (moduleField == nullptr || busName == nullptr || byteCount == nullptr || data == nullptr ||
               address > 0xFF || command > 0xFF) {
      result = qxsim::kInvalidArgument;
    } else if (FindByBus(current, module, bus) == nullptr) {
      result = qxsim::kNotFound;
    } else {
      tTransfer transfer;
      transfer.kind = operation == pxisa::kOperationReadBlock ? tTransfer::kReadBlock
                      : operation == pxisa::kOperationReadWord ? tTransfer::kReadWord
                                                               : tTransfer::kReadByte;
      transfer.address = static_cast<uint8_t>(address);
      transfer.command = static_cast<uint8_t>(command);
      result = Perform(current, bus, operation, transfer, byteCount, data);
    }
    qxsim::smbus::AppendLog(bus + " " + OperationName(operation) + " " + Hex(address) + " " + Hex(command) + " -> " +
                            std::to_string(result));
    return result;
  });
}
#endif

// The entries have exactly the call forms the library uses.
namespace {
#ifndef QXSIM_WITHOUT_PXISA_SystemModule_GetCount
static_assert(std::is_same_v<decltype(&PXISA_SystemModule_GetCount), pxisa::tGetCount>, "call form");
#endif
#ifndef QXSIM_WITHOUT_PXISA_SystemModule_SMBusOperation
static_assert(std::is_same_v<decltype(&PXISA_SystemModule_SMBusOperation), pxisa::tSMBusOperation>, "call form");
#endif
}  // namespace
