#include "sim/common/SimModelCheck.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

namespace qxsim {
namespace {

class tChecker;

// How one value of the model is checked; what is wrong goes to the checker,
// under the value's path.
using tCheck = std::function<void(tChecker&, const tJson&, const std::string&)>;

// A key an object may have, and how its value is checked.
struct tKey {
  const char* name;
  tCheck check;
  bool required = false;
};
using tKeys = std::vector<tKey>;

// "components" + "handle" is "components.handle"; a key that is not a plain
// word is quoted: rails["+12V"]. At the top level the key stands alone.
std::string Child(const std::string& path, const std::string& key) {
  bool plain = !key.empty();
  for (char c : key) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) plain = false;
  }
  if (!plain) return path + "[\"" + key + "\"]";
  return path.empty() ? key : path + "." + key;
}

std::string Element(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }

// "a", "a or b", "a, b or c".
std::string JoinedWithOr(const std::vector<std::string>& words) {
  std::string joined;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) joined += i + 1 == words.size() ? " or " : ", ";
    joined += words[i];
  }
  return joined;
}

// The value as the model writes it, cut short where it is long.
std::string Shown(const tJson& value) {
  constexpr size_t kLongest = 40;
  std::string text = value.dump(-1, ' ', false, tJson::error_handler_t::replace);
  if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
  return text;
}

// The known name that differs from key in letter case only, for a hint.
const char* SameIgnoringCase(const std::string& key, const std::vector<const char*>& names) {
  for (const char* name : names) {
    if (EqualsIgnoringCase(key, name)) return name;
  }
  return nullptr;
}

class tChecker {
 public:
  void Wrong(const char* what, const std::string& path, const std::string& expected, const tJson& found) {
    Add(path + ": " + what + ": expected " + expected + ", found " + Shown(found));
  }
  void WrongType(const std::string& path, const std::string& expected, const tJson& found) {
    Wrong("wrong type", path, expected, found);
  }
  void Unknown(const std::string& path, const std::string& hint = "") { Add(path + ": unknown key" + hint); }
  void Missing(const std::string& path, const std::string& hint = "") { Add(path + ": missing required key" + hint); }

  // An object with these keys only, the required ones present.
  void Object(const tJson& value, const std::string& path, const tKeys& keys) {
    if (!value.is_object()) {
      WrongType(path, "an object", value);
      return;
    }
    std::vector<const char*> names;
    for (const tKey& key : keys) {
      names.push_back(key.name);
      if (key.required && !value.contains(key.name)) Missing(Child(path, key.name));
    }
    for (const auto& item : value.items()) {
      const tKey* known = nullptr;
      for (const tKey& key : keys) {
        if (item.key() == key.name) known = &key;
      }
      if (known != nullptr) {
        known->check(*this, item.value(), Child(path, item.key()));
      } else {
        Unknown(Child(path, item.key()), DidYouMean(item.key(), names));
      }
    }
  }

  static std::string DidYouMean(const std::string& key, const std::vector<const char*>& names) {
    const char* name = SameIgnoringCase(key, names);
    return name != nullptr ? std::string("; did you mean \"") + name + "\"?" : std::string();
  }

  std::vector<std::string> mistakes;

 private:
  void Add(std::string mistake) { mistakes.push_back(std::move(mistake)); }
};

// ---- Values ------------------------------------------------------------------

void Text(tChecker& checker, const tJson& value, const std::string& path) {
  if (!value.is_string()) checker.WrongType(path, "a text", value);
}

void Flag(tChecker& checker, const tJson& value, const std::string& path) {
  if (!value.is_boolean()) checker.WrongType(path, "true or false", value);
}

void JsonNumber(tChecker& checker, const tJson& value, const std::string& path) {
  if (!value.is_number()) checker.WrongType(path, "a number", value);
}

bool IsWhole(const tJson& value) {
  uint64_t unsignedValue = 0;
  int32_t signedValue = 0;
  return value.is_number_integer() || ToU64(value, unsignedValue) || ToI32(value, signedValue);
}

// A whole number from 0 to max, as a JSON number or a decimal or 0x text.
tCheck Whole(uint64_t max) {
  return [max](tChecker& checker, const tJson& value, const std::string& path) {
    uint64_t number = 0;
    if (ToU64(value, number) && number <= max) return;
    std::string expected = "a whole number";
    if (max != std::numeric_limits<uint64_t>::max()) expected += " from 0 to " + std::to_string(max);
    checker.Wrong(IsWhole(value) ? "wrong value" : "wrong type", path, expected, value);
  };
}

// A whole number from low to high, which may be negative.
tCheck Signed(int32_t low, int32_t high, const char* meaning) {
  return [=](tChecker& checker, const tJson& value, const std::string& path) {
    int32_t number = 0;
    if (ToI32(value, number) && number >= low && number <= high) return;
    const std::string expected =
        std::string(meaning) + " (a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ")";
    checker.Wrong(IsWhole(value) ? "wrong value" : "wrong type", path, expected, value);
  };
}

tCheck Code() {
  return Signed(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), "a status code");
}
void Handle(tChecker& checker, const tJson& value, const std::string& path) {
  uint64_t handle = 0;
  if (ToU64(value, handle) && handle != 0) return;
  checker.Wrong(IsWhole(value) ? "wrong value" : "wrong type", path, "a handle other than 0", value);
}

bool IsFailureForm(const tJson& value) { return value.is_object() && value.contains("error"); }

void Failure(tChecker& checker, const tJson& value, const std::string& path) {
  checker.Object(value, path, {{"error", Code(), true}});
}

// The forms a value may take where a reading or an attribute stands.
enum tForm : unsigned {
  kTextForm = 1u << 0,
  kWholeForm = 1u << 1,     // a JSON whole number that fits 32 bits
  kNumberForm = 1u << 2,    // any JSON number
  kFunctionForm = 1u << 3,  // a function of time
  kFailureForm = 1u << 4,   // {"error": code}
  kNullForm = 1u << 5,
  kFlagForm = 1u << 6,
};

std::string FormsWanted(unsigned forms) {
  static const std::pair<tForm, const char*> kWords[] = {
      {kTextForm, "a text"},
      {kWholeForm, "a whole number"},
      {kNumberForm, "a number"},
      {kFunctionForm, "a function of time {\"base\", \"drift\", \"period\", \"noise\", \"seed\"}"},
      {kFailureForm, "{\"error\": code}"},
      {kNullForm, "null"},
      {kFlagForm, "true or false"},
  };
  std::vector<std::string> words;
  for (const auto& word : kWords) {
    if ((forms & word.first) != 0) words.push_back(word.second);
  }
  return JoinedWithOr(words);
}

tKeys FunctionKeys() {
  return {{"base", JsonNumber}, {"drift", JsonNumber}, {"period", JsonNumber}, {"noise", JsonNumber}, {"seed", JsonNumber}};
}

tCheck Value(unsigned forms) {
  return [forms](tChecker& checker, const tJson& value, const std::string& path) {
    uint32_t whole = 0;
    bool fits = false;
    if (value.is_string()) fits = (forms & kTextForm) != 0;
    else if (value.is_boolean()) fits = (forms & kFlagForm) != 0;
    else if (value.is_null()) fits = (forms & kNullForm) != 0;
    else if (value.is_number()) fits = (forms & kNumberForm) != 0 || ((forms & kWholeForm) != 0 && ToU32(value, whole));
    if (fits) return;
    if (IsFailureForm(value) && (forms & kFailureForm) != 0) {
      Failure(checker, value, path);
    } else if (value.is_object() && !value.empty() && !IsFailureForm(value) && (forms & kFunctionForm) != 0) {
      checker.Object(value, path, FunctionKeys());
    } else {
      checker.WrongType(path, FormsWanted(forms), value);
    }
  };
}

tCheck Reading() { return Value(kNumberForm | kFunctionForm | kFailureForm); }

// A value, or {"error": code} in its place.
tCheck Failable(tCheck check) {
  return [check](tChecker& checker, const tJson& value, const std::string& path) {
    if (IsFailureForm(value)) Failure(checker, value, path);
    else check(checker, value, path);
  };
}

tCheck ListOf(tCheck check, size_t most = std::numeric_limits<size_t>::max()) {
  return [check, most](tChecker& checker, const tJson& value, const std::string& path) {
    if (!value.is_array()) {
      checker.WrongType(path, "a list", value);
      return;
    }
    if (value.size() > most) {
      checker.Wrong("wrong value", path, "a list of at most " + std::to_string(most),
                    tJson("a list of " + std::to_string(value.size())));
    }
    for (size_t index = 0; index < value.size(); ++index) check(checker, value[index], Element(path, index));
  };
}

// One value, or a list of them (one per index).
tCheck OneOrListOf(tCheck check) {
  return [check](tChecker& checker, const tJson& value, const std::string& path) {
    if (value.is_array()) ListOf(check)(checker, value, path);
    else check(checker, value, path);
  };
}

// An object whose keys are numbers ("257", "0x101") up to largest.
tCheck Numbered(tCheck check, uint64_t largest = std::numeric_limits<uint64_t>::max()) {
  return [check, largest](tChecker& checker, const tJson& value, const std::string& path) {
    if (!value.is_object()) {
      checker.WrongType(path, "an object", value);
      return;
    }
    for (const auto& item : value.items()) {
      uint64_t number = 0;
      if (TextToU64(item.key(), number) && number <= largest) {
        check(checker, item.value(), Child(path, item.key()));
      } else {
        std::string hint = "; the keys here are numbers such as \"257\" or \"0x101\"";
        if (largest != std::numeric_limits<uint64_t>::max()) hint += ", up to " + std::to_string(largest);
        checker.Unknown(Child(path, item.key()), hint);
      }
    }
  };
}

// One of a few texts, in any letter case.
tCheck OneOf(std::vector<const char*> names) {
  return [names](tChecker& checker, const tJson& value, const std::string& path) {
    if (value.is_string() && SameIgnoringCase(value.get_ref<const std::string&>(), names) != nullptr) return;
    std::vector<std::string> quoted;
    for (const char* name : names) quoted.push_back(std::string("\"") + name + "\"");
    checker.Wrong(value.is_string() ? "wrong value" : "wrong type", path, JoinedWithOr(quoted), value);
  };
}

tCheck Object(tKeys keys) {
  return [keys](tChecker& checker, const tJson& value, const std::string& path) { checker.Object(value, path, keys); };
}

// ---- "components" -----------------------------------------------------------

tKeys ComponentKeys() {
  return {
    {"handle", Handle, true},
    {"kind", Whole(std::numeric_limits<uint32_t>::max()), true},
    {"vendor", Value(kTextForm | kFailureForm)},
    {"model", Value(kTextForm | kFailureForm)},
    {"resourceName", Value(kTextForm | kFailureForm)},
    {"monitorable", Value(kWholeForm | kFlagForm | kFailureForm)},
    {"systemModule", Value(kTextForm | kFailureForm)},
    {"attributes", Numbered(Value(kTextForm | kWholeForm | kFlagForm | kFailureForm))},
    {"pci", Object({{"bus", Whole(0xFF), true}, {"device", Whole(0xFF), true}, {"function", Whole(0xFF), true}})},
    {"chassis", Handle},
  };
}

// ---- "smbus" ----------------------------------------------------------------

// A raw register: a number (negative ones too), {"text": ...} for a block
// read, or {"error": code}.
void Register(tChecker& checker, const tJson& value, const std::string& path) {
  if (IsFailureForm(value)) {
    Failure(checker, value, path);
  } else if (value.is_object()) {
    checker.Object(value, path, {{"text", Text, true}});
  } else if (!IsWhole(value)) {
    checker.WrongType(path, "a whole number, {\"text\": \"...\"} or {\"error\": code}", value);
  }
}

tCheck Threshold() { return Failable(Signed(-128, 127, "whole degrees")); }

// A secondary sensor: a reading, or {"value": reading, "upper": .., "lower": ..}.
void SecondarySensor(tChecker& checker, const tJson& value, const std::string& path) {
  if (value.is_object() && value.contains("value")) {
    checker.Object(value, path, {{"value", Reading(), true}, {"upper", Threshold()}, {"lower", Threshold()}});
  } else {
    Reading()(checker, value, path);
  }
}

tKeys FanKeys() {
  return {{"position", Whole(7)},
          {"rpm", Reading()},
          {"failed", Flag},
          {"speedReadable", Flag},
          {"tachometer", Whole(0xFFFF)}};
}

struct tDeviceType {
  const char* name;
  tKeys keys;  // beyond the keys every device has
};

std::vector<tDeviceType> DeviceTypes() {
  return {
    {"temperatureSensor",
     {{"temperature", Reading()}, {"behindSwitch", Flag}, {"pec", OneOf({"required", "unsupported", "optional"})}}},
    {"switch", {{"channel", Whole(0xFF)}, {"sensorChannel", Whole(0xFF)}}},
    {"chassisManager",
     {{"identification", ListOf(Text, 3)},
      {"rails", Object({{"+3.3V", Reading()}, {"+5V", Reading()}, {"+12V", Reading()}, {"-12V", Reading()}})},
      {"temperatures", ListOf(Reading())},
      {"fans", ListOf(Object(FanKeys()))}}},
    {"chassisManagerSecondary", {{"temperatures", ListOf(SecondarySensor)}}},
  };
}

void Device(tChecker& checker, const tJson& value, const std::string& path) {
  if (!value.is_object()) {
    checker.WrongType(path, "an object", value);
    return;
  }
  const tJson* type = Member(value, "type");
  if (type == nullptr) {
    checker.Missing(Child(path, "type"));  // a device without a type is not on the bus at all
    return;
  }
  const std::vector<tDeviceType> types = DeviceTypes();
  std::vector<const char*> names;
  for (const tDeviceType& known : types) names.push_back(known.name);
  for (const tDeviceType& known : types) {
    if (!type->is_string() || !EqualsIgnoringCase(type->get_ref<const std::string&>(), known.name)) continue;
    tKeys keys = {{"type", Text, true}, {"address", Whole(0xFF)}, {"registers", Numbered(Register, 0xFF)}};
    keys.insert(keys.end(), known.keys.begin(), known.keys.end());
    checker.Object(value, path, keys);
    return;
  }
  OneOf(names)(checker, *type, Child(path, "type"));
}

tKeys BusKeys() {
  return {
    {"name", Text, true},
    {"systemModule", Object({{"vendorId", Whole(0xFFFF)},
                             {"deviceId", Whole(0xFFFF)},
                             {"version", Whole(std::numeric_limits<uint32_t>::max())}})},
    {"attributes", Numbered(Failable(Whole(std::numeric_limits<uint32_t>::max())))},
    {"devices", ListOf(Device)},
  };
}

// ---- "pxisa", "cmc", "finder" -----------------------------------------------

tKeys PxisaModuleKeys() {
  return {
    {"vendor", Text, true}, {"model", Text, true}, {"count", Whole(std::numeric_limits<uint32_t>::max())},
    {"bus", Text},          {"module", Text},
  };
}

tCheck CmcValue() { return Value(kTextForm | kNumberForm | kFunctionForm | kFailureForm); }

void Controller(tChecker& checker, const tJson& value, const std::string& path) {
  checker.Object(value, path,
                 {{"address", Text},
                  {"addresses", ListOf(Text)},
                  {"attributes", Numbered(OneOrListOf(CmcValue()))},
                  {"writable", ListOf(Whole(std::numeric_limits<uint32_t>::max()))}});
  if (value.is_object() && !value.contains("address") && !value.contains("addresses")) {
    checker.Missing(Child(path, "addresses"), " (\"address\" or \"addresses\": a controller needs one to be reached)");
  }
}

tCheck FinderValue() { return Value(kTextForm | kNullForm | kNumberForm | kFunctionForm | kFailureForm); }

tKeys FinderItemKeys() {
  return {
    {"handle", Whole(std::numeric_limits<uint64_t>::max())},
    {"product", FinderValue()},
    {"bus", FinderValue()},
    {"device", FinderValue()},
    {"function", FinderValue()},
    {"attributes", Numbered(OneOrListOf(FinderValue()))},
    {"error", Code()},
  };
}

void Finder(tChecker& checker, const tJson& value, const std::string& path) {
  const tCheck items = ListOf(Object(FinderItemKeys()));
  if (value.is_array()) items(checker, value, path);
  else if (value.is_object()) checker.Object(value, path, {{"items", items}, {"list", Whole(std::numeric_limits<uint64_t>::max())}});
  else checker.WrongType(path, "a list of items or {\"items\": [...], \"list\": handle}", value);
}

// ---- "faults" ---------------------------------------------------------------

// Every entry point of the stand-ins, and the parameters its fault rules may
// filter on (sim/README.md lists the same).
struct tEntryPoint {
  const char* name;
  std::vector<const char*> filters;
};

const std::vector<tEntryPoint>& EntryPoints() {
  static const std::vector<tEntryPoint>* const kEntryPoints = new std::vector<tEntryPoint>{
      // The PXI configuration library.
      {"QxPxiCfgApi_Initialize", {}},
      {"QxPxiCfgApi_Finalize", {"session"}},
      {"QxPxiCfgApi_GetLastStatus", {"session"}},
      {"QxPxiCfgApi_ClearStatus", {"session"}},
      {"QxPxiCfgApi_GetComponentList", {"session", "kind"}},
      {"QxPxiCfgApi_GetAttribute", {"session", "component", "attribute"}},
      {"QxPxiCfgApi_GetDeviceBusDevFunc", {"session", "component"}},
      {"QxPxiCfgApi_GetContainingChassis", {"session", "component"}},
      {"QxPxiCfgApi_ReenumerateSystem", {}},
      {"QxPxiCfgApi_RegisterNotificationHandler", {}},
      {"QxPxiCfgApi_UnregisterNotificationHandler", {}},
      {"QxPxiCfgApi_FlushNotificationQueue", {}},
      {"QxPxiCfgApi_GetComponentCount", {}},
      {"QxPxiCfgApi_CreatePxi1ControllerAndChassis", {}},
      {"QxPxiCfgApi_DeleteComponent", {}},
      {"QxPxiCfgApi_GetChassisOrControllerRoot", {}},
      {"QxPxiCfgApi_GetController", {}},
      {"QxPxiCfgApi_GetControllerFromChassis", {}},
      {"QxPxiCfgApi_IdentifyPxi1Controller", {}},
      {"QxPxiCfgApi_GetChassis", {}},
      {"QxPxiCfgApi_IdentifyPxi1Chassis", {}},
      {"QxPxiCfgApi_GetContainedPeripherals", {}},
      {"QxPxiCfgApi_GetChassisBusList", {}},
      {"QxPxiCfgApi_GetUpstreamVexoCard", {}},
      {"QxPxiCfgApi_GetDownstreamController", {}},
      {"QxPxiCfgApi_StartBatchUpdate", {}},
      {"QxPxiCfgApi_RevertBatchUpdate", {}},
      {"QxPxiCfgApi_FinishBatchUpdate", {}},
      {"QxPxiCfgApi_GetTriggerRoute", {}},
      {"QxPxiCfgApi_SetTriggerRoute", {}},
      {"QxPxiCfgApi_GetLineReservation", {}},
      {"QxPxiCfgApi_SetLineReservation", {}},
      {"QxPxiCfgApi_SetAttribute", {}},
      // The SMBus library.
      {"QXSMBusOpen", {"bus"}},
      {"QXSMBusClose", {"handle", "bus"}},
      {"QXSMBusLock", {"handle", "bus"}},
      {"QXSMBusUnlock", {"handle", "bus"}},
      {"QXSMBusGetAttribute", {"handle", "bus", "attribute"}},
      {"QXSMBusSetAttribute", {"handle", "bus", "attribute"}},
      {"QXSMBusQuickWrite", {"handle", "bus", "address"}},
      {"QXSMBusSendByte", {"handle", "bus", "address", "data", "flag"}},
      {"QXSMBusReceiveByte", {"handle", "bus", "address", "flag"}},
      {"QXSMBusReadByte", {"handle", "bus", "address", "command"}},
      {"QXSMBusReadWord", {"handle", "bus", "address", "command"}},
      {"QXSMBusReadBlock", {"handle", "bus", "address", "command"}},
      {"QXSMBusQuickRead", {}},
      {"QXSMBusWriteByte", {}},
      {"QXSMBusWriteWord", {}},
      {"QXSMBusProcessCall", {}},
      {"QXSMBusWriteBlock", {}},
      {"QXSMBusGetChassisEEPROM", {}},
      {"QXSMBusReadI2CEEPROM", {}},
      {"QXSMBusWriteFirmware", {}},
      // The system-module plug-in.
      {"PXISA_SystemModule_GetCount", {"vendor", "model"}},
      {"PXISA_SystemModule_SMBusOperation", {"module", "bus", "operation", "address", "command"}},
      // The chassis management controller library.
      {"QxCmcApi_OpenSession", {"address"}},
      {"QxCmcApi_CloseSession", {"session"}},
      {"QxCmcApi_GetAttributeString", {"session", "address", "attribute", "index"}},
      {"QxCmcApi_GetAttributeD64", {"session", "address", "attribute", "index"}},
      {"QxCmcApi_GetAttributeU32", {"session", "address", "attribute", "index"}},
      {"QxCmcApi_SetAttributeU32", {"session", "address", "attribute", "index"}},
      {"QxCmcApi_SetAttributeString", {}},
      {"QxCmcApi_SetAttributeD64", {}},
      {"QxCmcApi_StartBatchUpdate", {}},
      {"QxCmcApi_RevertBatchUpdate", {}},
      {"QxCmcApi_CommitBatchUpdate", {}},
      {"QxCmcApi_FirmwareUpdate", {}},
      {"QxCmcApi_Raw", {}},
      {"QxCmcApi_ReadMemory", {}},
      // The monitor module finder library.
      {"nQXPXIFINDER100_openList", {}},
      {"nQXPXIFINDER100_closeList", {"list"}},
      {"nQXPXIFINDER100_getNthItem", {"list", "n"}},
      {"nQXPXIFINDER100_getU32Attribute", {"item", "attribute"}},
      {"nQXPXIFINDER100_getStringAttribute", {"item", "attribute"}},
      {"nQXTORVELFINDER100_getDoubleAttribute", {"item", "attribute"}},
      {"nQXTORVELFINDER100_openDevice", {"item"}},
      {"nQXTORVELFINDER100_closeDevice", {"item"}},
      {"nQXTORVELFINDER100_setU32Attribute", {}},
      {"nQXTORVELFINDER100_setStringAttribute", {}},
      {"nQXTORVELFINDER100_setDoubleAttribute", {}},
  };
  return *kEntryPoints;
}

// A filter's value: a number, a text, or a list of them (any of).
void FilterValue(tChecker& checker, const tJson& value, const std::string& path) {
  const auto single = [](const tJson& one) { return one.is_string() || IsWhole(one); };
  bool fits = single(value);
  if (value.is_array()) {
    fits = true;
    for (const tJson& one : value) fits = fits && single(one);
  }
  if (!fits) checker.WrongType(path, "a whole number, a text or a list of them", value);
}

std::string FilterHint(const tEntryPoint& entry) {
  if (entry.filters.empty()) return std::string("; ") + entry.name + " takes no filters";
  std::string hint = std::string("; the filters of ") + entry.name + " are ";
  for (size_t i = 0; i < entry.filters.size(); ++i) hint += std::string(i > 0 ? ", " : "") + entry.filters[i];
  return hint;
}

void Rule(tChecker& checker, const tJson& rule, const std::string& path, const tEntryPoint& entry) {
  if (!rule.is_object()) {
    checker.WrongType(path, "a rule (an object)", rule);
    return;
  }
  if (!rule.contains("result") && !rule.contains("delayMs")) checker.Missing(Child(path, "result"), " (or \"delayMs\")");
  const bool storesStatus = std::string(entry.name).rfind("QxPxiCfgApi_", 0) == 0;
  const tCheck count = Whole(std::numeric_limits<uint64_t>::max());
  const tKeys ruleKeys = {
      {"result", Code()},
      {"delayMs", count},
      {"after", count},
      {"times", count},
      {"status", Object({{"code", Code()},
                         {"component", Text},
                         {"file", Text},
                         {"line", Whole(std::numeric_limits<uint32_t>::max())}})},
  };
  std::vector<const char*> names = entry.filters;
  for (const tKey& key : ruleKeys) names.push_back(key.name);
  for (const auto& item : rule.items()) {
    const std::string memberPath = Child(path, item.key());
    const tKey* known = nullptr;
    for (const tKey& key : ruleKeys) {
      if (item.key() == key.name) known = &key;
    }
    bool filter = false;
    for (const char* name : entry.filters) filter = filter || item.key() == name;
    if (known != nullptr && (item.key() != "status" || storesStatus)) {
      known->check(checker, item.value(), memberPath);
    } else if (known != nullptr) {
      checker.Unknown(memberPath, "; only the PXI configuration library's entry points store a status");
    } else if (filter) {
      FilterValue(checker, item.value(), memberPath);
    } else {
      const std::string hint = tChecker::DidYouMean(item.key(), names);
      checker.Unknown(memberPath, hint.empty() ? FilterHint(entry) : hint);
    }
  }
}

void Faults(tChecker& checker, const tJson& value, const std::string& path) {
  if (!value.is_object()) {
    checker.WrongType(path, "an object of entry point names", value);
    return;
  }
  std::vector<const char*> names;
  for (const tEntryPoint& entry : EntryPoints()) names.push_back(entry.name);
  for (const auto& item : value.items()) {
    const std::string entryPath = Child(path, item.key());
    const tEntryPoint* entry = nullptr;
    for (const tEntryPoint& known : EntryPoints()) {
      if (item.key() == known.name) entry = &known;
    }
    if (entry == nullptr) {
      const std::string hint = tChecker::DidYouMean(item.key(), names);
      checker.Unknown(entryPath, hint.empty() ? "; no stand-in has an entry point of that name" : hint);
    } else if (item.value().is_array()) {
      for (size_t index = 0; index < item.value().size(); ++index) {
        Rule(checker, item.value()[index], Element(entryPath, index), *entry);
      }
    } else if (item.value().is_object()) {
      Rule(checker, item.value(), entryPath, *entry);
    } else {
      checker.WrongType(entryPath, "a rule or a list of rules", item.value());
    }
  }
}

tKeys ModelKeys() {
  return {
    {"components", ListOf(Object(ComponentKeys()))},
    {"smbus", Object({{"buses", ListOf(Object(BusKeys()))}})},
    {"pxisa", Object({{"modules", ListOf(Object(PxisaModuleKeys()))}})},
    {"cmc", ListOf(Controller)},
    {"finder", Finder},
    {"faults", Faults},
  };
}

}  // namespace

std::vector<std::string> ModelMistakes(const tJson& root) {
  tChecker checker;
  checker.Object(root, "", ModelKeys());
  return checker.mistakes;
}

}  // namespace qxsim
