#include "sim/qxsmbus/SmBusDevices.h"

#include <cmath>
#include <vector>

#include "sim/common/SimCodes.h"

namespace qxsim {
namespace smbus {
namespace {

enum class tDeviceKind { kNone, kSensor, kSwitch, kPrimaryManager, kSecondaryManager };

constexpr uint8_t kSensorAddress = 0x98;
constexpr uint8_t kSwitchAddress = 0xE0;
constexpr uint8_t kPrimaryManagerAddress = 0x58;
constexpr uint8_t kSecondaryManagerAddress = 0x5C;
constexpr uint8_t kDefaultSensorChannel = 4;
constexpr uint8_t kDefaultSensorPointer = 0x01;

// Sensor registers.
constexpr uint8_t kSensorWhole = 0x01;
constexpr uint8_t kSensorFraction = 0x10;

// Primary management device registers.
constexpr uint8_t kIdentificationFirst = 0x01;
constexpr uint8_t kIdentificationLast = 0x03;
constexpr uint8_t kTachometerBase = 0x25;
constexpr uint8_t kPrimaryTemperatureBase = 0x2C;
constexpr uint8_t kRailMask = 0x40;
constexpr uint8_t kFanMask = 0x43;
constexpr uint8_t kFanStatus = 0x45;
constexpr uint8_t kPrimaryTemperatureMask = 0x54;
constexpr uint8_t kFanSpeedMask = 0x60;

// Secondary management device registers.
constexpr uint8_t kSecondaryTemperatureBase = 0x20;
constexpr uint8_t kSecondaryTemperatureMask = 0x40;
constexpr uint8_t kUpperThresholdBase = 0x44;
constexpr uint8_t kLowerThresholdBase = 0x48;

constexpr unsigned kMaskBits = 8;
constexpr double kTachometerConstant = 5400000.0;

struct tRail {
  const char* name;
  uint8_t reg;
  uint8_t presenceBit;
  double divisor;
  double nominal;
};

constexpr tRail kRails[] = {
    {"+3.3V", 0x20, 0x01, 192.0, 3.3},
    {"+5V", 0x21, 0x02, 192.0, 5.0},
    {"+12V", 0x22, 0x04, 192.0, 12.0},
    {"-12V", 0x23, 0x08, 205.0, -12.0},
};

// The content of one register: a byte or word, a block of text, or a
// failure that every read of it returns.
struct tRegister {
  int32_t failure = kSuccess;
  bool isText = false;
  uint16_t value = 0;
  std::string text;
};

tRegister Failed(int32_t code) {
  tRegister reg;
  reg.failure = code;
  return reg;
}

tRegister Number(uint16_t value) {
  tRegister reg;
  reg.value = value;
  return reg;
}

tRegister Text(const std::string& text) {
  tRegister reg;
  reg.isText = true;
  reg.text = text;
  return reg;
}

bool ToAddress(const tJson& value, uint8_t& out) {
  uint32_t number = 0;
  if (!ToU32(value, number) || number > 0xFF) return false;
  out = static_cast<uint8_t>(number);
  return true;
}

tDeviceKind KindOf(const tJson& device) {
  const tJson* type = Member(device, "type");
  if (type == nullptr || !type->is_string()) return tDeviceKind::kNone;
  const std::string& name = type->get_ref<const std::string&>();
  if (EqualsIgnoringCase(name, "temperatureSensor")) return tDeviceKind::kSensor;
  if (EqualsIgnoringCase(name, "switch")) return tDeviceKind::kSwitch;
  if (EqualsIgnoringCase(name, "chassisManager")) return tDeviceKind::kPrimaryManager;
  if (EqualsIgnoringCase(name, "chassisManagerSecondary")) return tDeviceKind::kSecondaryManager;
  return tDeviceKind::kNone;
}

uint8_t DefaultAddress(tDeviceKind kind) {
  switch (kind) {
    case tDeviceKind::kSensor: return kSensorAddress;
    case tDeviceKind::kSwitch: return kSwitchAddress;
    case tDeviceKind::kPrimaryManager: return kPrimaryManagerAddress;
    case tDeviceKind::kSecondaryManager: return kSecondaryManagerAddress;
    case tDeviceKind::kNone: break;
  }
  return 0;
}

uint8_t AddressOf(const tJson& device, tDeviceKind kind) {
  uint8_t address = DefaultAddress(kind);
  if (const tJson* given = Member(device, "address")) ToAddress(*given, address);
  return address;
}

struct tDevice {
  const tJson* json = nullptr;
  tDeviceKind kind = tDeviceKind::kNone;
};

tDevice FindDevice(const tJson& bus, uint8_t address) {
  const tJson* devices = Member(bus, "devices");
  if (devices == nullptr || !devices->is_array()) return {};
  for (const tJson& device : *devices) {
    const tDeviceKind kind = KindOf(device);
    if (kind != tDeviceKind::kNone && AddressOf(device, kind) == address) return {&device, kind};
  }
  return {};
}

tDevice FindSwitch(const tJson& bus) {
  const tJson* devices = Member(bus, "devices");
  if (devices == nullptr || !devices->is_array()) return {};
  for (const tJson& device : *devices) {
    if (KindOf(device) == tDeviceKind::kSwitch) return {&device, tDeviceKind::kSwitch};
  }
  return {};
}

bool Flag(const tJson& device, const char* name, bool fallback) {
  const tJson* member = Member(device, name);
  return member != nullptr && member->is_boolean() ? member->get<bool>() : fallback;
}

uint8_t ByteOr(const tJson& device, const char* name, uint8_t fallback) {
  const tJson* member = Member(device, name);
  uint8_t value = fallback;
  if (member != nullptr) ToAddress(*member, value);
  return value;
}

// A reading from the model: kSuccess with the value, the failure a
// {"error": code} asks for, kNotFound for none, kWrongType for anything else.
int32_t Reading(const tJson* value, double& out) {
  if (value == nullptr) return kNotFound;
  int32_t failure = kSuccess;
  if (IsFailure(*value, failure)) return failure;
  return ToReading(*value, out) ? kSuccess : kWrongType;
}

template <typename tEncode>
tRegister EncodedReading(const tJson* value, tEncode encode) {
  double reading = 0.0;
  const int32_t result = Reading(value, reading);
  return result == kSuccess ? Number(encode(reading)) : Failed(result);
}

// A raw register override from the device's "registers": a number (or a
// number in a text) for byte and word reads, {"text": "..."} for block reads,
// {"error": code} for a failing register.
bool OverrideOf(const tJson& device, uint8_t reg, tRegister& out) {
  const tJson* registers = Member(device, "registers");
  if (registers == nullptr || !registers->is_object()) return false;
  for (const auto& item : registers->items()) {
    uint64_t number = 0;
    if (!TextToU64(item.key(), number) || number != reg) continue;
    const tJson& value = item.value();
    int32_t failure = kSuccess;
    uint32_t unsignedValue = 0;
    int32_t signedValue = 0;
    if (IsFailure(value, failure)) {
      out = Failed(failure);
    } else if (const tJson* text = Member(value, "text"); text != nullptr && text->is_string()) {
      out = Text(text->get<std::string>());
    } else if (ToU32(value, unsignedValue)) {
      out = Number(static_cast<uint16_t>(unsignedValue));
    } else if (ToI32(value, signedValue)) {
      out = Number(static_cast<uint16_t>(signedValue));
    } else {
      out = Failed(kWrongType);
    }
    return true;
  }
  return false;
}

const tJson* Element(const tJson* array, size_t index) {
  if (array == nullptr || !array->is_array() || index >= array->size()) return nullptr;
  return &(*array)[index];
}

uint16_t LowBitsMask(size_t count) {
  return static_cast<uint16_t>(count >= kMaskBits ? 0xFF : (1u << count) - 1);
}

size_t CountOf(const tJson* array) {
  return array != nullptr && array->is_array() ? array->size() : 0;
}

bool SensorRegister(const tJson& device, uint8_t reg, tRegister& out) {
  if (reg != kSensorWhole && reg != kSensorFraction) return false;
  double degrees = 0.0;
  const int32_t result = Reading(Member(device, "temperature"), degrees);
  if (result != kSuccess) {
    out = Failed(result);
    return true;
  }
  uint8_t whole = 0;
  uint8_t fraction = 0;
  SensorBytes(degrees, whole, fraction);
  out = Number(reg == kSensorWhole ? whole : fraction);
  return true;
}

// A fan of the primary device: its bit position (given, or its index) and
// model entry.
struct tFan {
  unsigned position;
  const tJson* json;
};

std::vector<tFan> FansOf(const tJson& device) {
  std::vector<tFan> fans;
  const tJson* list = Member(device, "fans");
  if (list == nullptr || !list->is_array()) return fans;
  for (size_t index = 0; index < list->size(); ++index) {
    const tJson& fan = (*list)[index];
    uint8_t position = static_cast<uint8_t>(index);
    if (const tJson* given = Member(fan, "position")) ToAddress(*given, position);
    if (position < kMaskBits) fans.push_back({position, &fan});
  }
  return fans;
}

tRegister FanMask(const std::vector<tFan>& fans, const char* flag, bool selectWhen, bool fallback) {
  uint16_t mask = 0;
  for (const tFan& fan : fans) {
    if (flag == nullptr || Flag(*fan.json, flag, fallback) == selectWhen) {
      mask |= static_cast<uint16_t>(1u << fan.position);
    }
  }
  return Number(mask);
}

bool PrimaryRegister(const tJson& device, uint8_t reg, tRegister& out) {
  if (reg >= kIdentificationFirst && reg <= kIdentificationLast) {
    const tJson* text = Element(Member(device, "identification"), reg - kIdentificationFirst);
    if (text == nullptr || !text->is_string()) return false;
    out = Text(text->get<std::string>());
    return true;
  }
  const tJson* rails = Member(device, "rails");
  for (const tRail& rail : kRails) {
    if (reg != rail.reg) continue;
    const tJson* value = rails != nullptr ? Member(*rails, rail.name) : nullptr;
    if (value == nullptr) return false;
    out = EncodedReading(value, [&](double volts) { return RailWord(volts, rail.nominal, rail.divisor); });
    return true;
  }
  if (reg == kRailMask) {
    uint16_t mask = 0;
    for (const tRail& rail : kRails) {
      if (rails != nullptr && Member(*rails, rail.name) != nullptr) mask |= rail.presenceBit;
    }
    out = Number(mask);
    return true;
  }
  // The first primary temperature shares register 0x2C with the tachometer of
  // fan position 7; the temperature answers there.
  const tJson* temperatures = Member(device, "temperatures");
  if (reg >= kPrimaryTemperatureBase && reg < kPrimaryTemperatureBase + kMaskBits) {
    const tJson* value = Element(temperatures, reg - kPrimaryTemperatureBase);
    if (value != nullptr) {
      out = EncodedReading(value, TemperatureWord);
      return true;
    }
  }
  if (reg == kPrimaryTemperatureMask) {
    out = Number(LowBitsMask(CountOf(temperatures)));
    return true;
  }
  const std::vector<tFan> fans = FansOf(device);
  if (reg >= kTachometerBase && reg < kTachometerBase + kMaskBits) {
    for (const tFan& fan : fans) {
      if (reg != kTachometerBase + fan.position) continue;
      uint32_t raw = 0;
      if (const tJson* count = Member(*fan.json, "tachometer"); count != nullptr && ToU32(*count, raw)) {
        out = Number(static_cast<uint16_t>(raw));
      } else {
        out = EncodedReading(Member(*fan.json, "rpm"), TachometerCount);
      }
      return true;
    }
    return false;
  }
  if (reg == kFanMask) {
    out = FanMask(fans, nullptr, true, true);
    return true;
  }
  if (reg == kFanStatus) {
    out = FanMask(fans, "failed", true, false);
    return true;
  }
  if (reg == kFanSpeedMask) {
    out = FanMask(fans, "speedReadable", true, true);
    return true;
  }
  return false;
}

// A secondary sensor: a reading, or {"value": reading, "upper": degrees,
// "lower": degrees}.
const tJson* SecondaryReading(const tJson& sensor) {
  const tJson* value = Member(sensor, "value");
  return value != nullptr ? value : &sensor;
}

bool ThresholdRegister(const tJson* sensor, const char* name, tRegister& out) {
  if (sensor == nullptr) return false;
  const tJson* value = Member(*sensor, name);
  if (value == nullptr) return false;
  int32_t failure = kSuccess;
  int32_t degrees = 0;
  if (IsFailure(*value, failure)) out = Failed(failure);
  else if (ToI32(*value, degrees) && degrees >= -128 && degrees <= 127) out = Number(static_cast<uint8_t>(degrees));
  else out = Failed(kWrongType);
  return true;
}

bool SecondaryRegister(const tJson& device, uint8_t reg, tRegister& out) {
  const tJson* temperatures = Member(device, "temperatures");
  if (reg == kSecondaryTemperatureMask) {
    out = Number(LowBitsMask(CountOf(temperatures)));
    return true;
  }
  if (reg >= kSecondaryTemperatureBase && reg < kSecondaryTemperatureBase + kMaskBits) {
    const tJson* sensor = Element(temperatures, reg - kSecondaryTemperatureBase);
    if (sensor == nullptr) return false;
    out = EncodedReading(SecondaryReading(*sensor), TemperatureWord);
    return true;
  }
  if (reg >= kUpperThresholdBase && reg < kLowerThresholdBase) {
    return ThresholdRegister(Element(temperatures, reg - kUpperThresholdBase), "upper", out);
  }
  if (reg >= kLowerThresholdBase && reg < kLowerThresholdBase + kMaskBits) {
    return ThresholdRegister(Element(temperatures, reg - kLowerThresholdBase), "lower", out);
  }
  return false;
}

// The register of a device: a raw override first, then what the device
// computes from its physical values. kNotFound for a register it lacks.
tRegister RegisterOf(const tDevice& device, uint8_t reg) {
  tRegister out;
  if (OverrideOf(*device.json, reg, out)) return out;
  bool found = false;
  switch (device.kind) {
    case tDeviceKind::kSensor: found = SensorRegister(*device.json, reg, out); break;
    case tDeviceKind::kPrimaryManager: found = PrimaryRegister(*device.json, reg, out); break;
    case tDeviceKind::kSecondaryManager: found = SecondaryRegister(*device.json, reg, out); break;
    case tDeviceKind::kSwitch:
    case tDeviceKind::kNone: break;
  }
  return found ? out : Failed(kNotFound);
}

// A sensor behind a switch answers only while the switch has selected the
// sensor's channel.
bool Reachable(const tJson& bus, const tDevice& device, const tBusState& state) {
  if (device.kind != tDeviceKind::kSensor || !Flag(*device.json, "behindSwitch", false)) return true;
  const tDevice busSwitch = FindSwitch(bus);
  if (busSwitch.json == nullptr) return true;
  const uint8_t address = AddressOf(*busSwitch.json, tDeviceKind::kSwitch);
  const auto selected = state.channels.find(address);
  const uint8_t channel = selected != state.channels.end() ? selected->second : ByteOr(*busSwitch.json, "channel", 0);
  return channel == ByteOr(*busSwitch.json, "sensorChannel", kDefaultSensorChannel);
}

// "pec": "required" fails a receive without the PEC flag, "unsupported" one
// with it; "optional" (the default) accepts both.
int32_t CheckPec(const tJson& device, uint32_t pec) {
  const tJson* rule = Member(device, "pec");
  if (rule == nullptr || !rule->is_string()) return kSuccess;
  const std::string text = rule->get<std::string>();
  if (EqualsIgnoringCase(text, "required") && pec == 0) return kPecMismatch;
  if (EqualsIgnoringCase(text, "unsupported") && pec != 0) return kPecMismatch;
  return kSuccess;
}

int32_t ReadRegister(const tDevice& device, uint8_t reg, tTransfer::tKind kind, tAnswer& answer) {
  const tRegister content = RegisterOf(device, reg);
  if (content.failure != kSuccess) return content.failure;
  if (kind == tTransfer::kReadBlock) {
    if (!content.isText) return kWrongType;
    answer.block = content.text;
    return kSuccess;
  }
  if (content.isText) return kWrongType;
  answer.value = kind == tTransfer::kReadWord ? content.value : static_cast<uint16_t>(content.value & 0xFF);
  return kSuccess;
}

int32_t PerformOnSwitch(const tDevice& device, uint8_t address, tBusState& state, const tTransfer& transfer,
                        tAnswer& answer) {
  switch (transfer.kind) {
    case tTransfer::kQuickWrite: return kSuccess;
    case tTransfer::kSendByte: state.channels[address] = transfer.data; return kSuccess;
    case tTransfer::kReceiveByte: {
      const auto selected = state.channels.find(address);
      answer.value = selected != state.channels.end() ? selected->second : ByteOr(*device.json, "channel", 0);
      return kSuccess;
    }
    default: return kNotSupported;
  }
}

int32_t PerformOnSensor(const tDevice& device, uint8_t address, tBusState& state, const tTransfer& transfer,
                        tAnswer& answer) {
  switch (transfer.kind) {
    case tTransfer::kQuickWrite: return kSuccess;
    case tTransfer::kSendByte: state.pointers[address] = transfer.data; return kSuccess;
    case tTransfer::kReceiveByte: {
      const int32_t pec = CheckPec(*device.json, transfer.pec);
      if (pec != kSuccess) return pec;
      const auto pointer = state.pointers.find(address);
      const uint8_t reg = pointer != state.pointers.end() ? pointer->second : kDefaultSensorPointer;
      return ReadRegister(device, reg, tTransfer::kReadByte, answer);
    }
    case tTransfer::kReadByte: return ReadRegister(device, transfer.command, transfer.kind, answer);
    default: return kNotSupported;
  }
}

int32_t PerformOnManager(const tDevice& device, const tTransfer& transfer, tAnswer& answer) {
  switch (transfer.kind) {
    case tTransfer::kQuickWrite: return kSuccess;
    case tTransfer::kReadByte:
    case tTransfer::kReadWord:
    case tTransfer::kReadBlock: return ReadRegister(device, transfer.command, transfer.kind, answer);
    default: return kNotSupported;
  }
}

int32_t Clamp(double value, int32_t low, int32_t high) {
  if (!(value >= low)) return low;  // also NaN
  if (value > high) return high;
  return static_cast<int32_t>(value);
}
}  // namespace

const tJson* FindBus(const tModel& model, const std::string& busName) {
  const auto found = model.busPositions.find(busName);
  if (found == model.busPositions.end()) return nullptr;
  const tJson* section = Section(model, kSectionSmBus);
  const tJson* buses = section != nullptr ? Member(*section, "buses") : nullptr;
  return buses != nullptr && buses->is_array() && found->second < buses->size() ? &(*buses)[found->second] : nullptr;
}

int32_t Perform(const tJson& bus, const tModel& model, tBusState& state, const tTransfer& transfer, tAnswer& answer) {
  if (state.generation != model.generation) state = tBusState{model.generation, {}, {}};
  const tDevice device = FindDevice(bus, transfer.address);
  if (device.json == nullptr || !Reachable(bus, device, state)) return kUnreachable;
  switch (device.kind) {
    case tDeviceKind::kSwitch: return PerformOnSwitch(device, transfer.address, state, transfer, answer);
    case tDeviceKind::kSensor: return PerformOnSensor(device, transfer.address, state, transfer, answer);
    case tDeviceKind::kPrimaryManager:
    case tDeviceKind::kSecondaryManager: return PerformOnManager(device, transfer, answer);
    case tDeviceKind::kNone: break;
  }
  return kUnreachable;
}

int32_t ReadBusAttribute(const tJson& bus, uint32_t attribute, uint32_t& value, uint32_t& width) {
  width = (attribute == 101 || attribute == 102) ? 2 : 4;
  if (const tJson* attributes = Member(bus, "attributes"); attributes != nullptr && attributes->is_object()) {
    for (const auto& item : attributes->items()) {
      uint64_t number = 0;
      if (!TextToU64(item.key(), number) || number != attribute) continue;
      int32_t failure = kSuccess;
      if (IsFailure(item.value(), failure)) return failure;
      return ToU32(item.value(), value) ? kSuccess : kWrongType;
    }
  }
  const tJson* module = Member(bus, "systemModule");
  const char* name = attribute == 101 ? "vendorId" : attribute == 102 ? "deviceId" : attribute == 0x20004 ? "version"
                                                                                                          : nullptr;
  const tJson* member = (module != nullptr && name != nullptr) ? Member(*module, name) : nullptr;
  if (member == nullptr) return kNotFound;
  if (!ToU32(*member, value) || (width == 2 && value > 0xFFFF)) return kWrongType;
  return kSuccess;
}

uint16_t RailWord(double volts, double nominal, double divisor) {
  const double count = volts / nominal * divisor;
  const int32_t low = Clamp(std::round(count), 0, 255);
  const int32_t high = Clamp(std::round((count - low) * 256.0), -128, 127);
  return static_cast<uint16_t>(static_cast<uint8_t>(low) | (static_cast<uint8_t>(high) << 8));
}

uint16_t TemperatureWord(double degrees) {
  const int32_t low = Clamp(std::round(degrees), -128, 127);
  const int32_t high = Clamp(std::round((degrees - low) * 256.0), -128, 127);
  return static_cast<uint16_t>(static_cast<uint8_t>(low) | (static_cast<uint8_t>(high) << 8));
}

uint16_t TachometerCount(double rpm) {
  if (!(rpm > 0.0)) return 0;
  return static_cast<uint16_t>(Clamp(std::round(kTachometerConstant / rpm), 1, 0xFFFF));
}

void SensorBytes(double degrees, uint8_t& whole, uint8_t& fraction) {
  const int32_t units = Clamp(std::round(degrees * 256.0), 0, 0xFFFF);
  whole = static_cast<uint8_t>(units >> 8);
  fraction = static_cast<uint8_t>(units & 0xFF);
}

}  // namespace smbus
}  // namespace qxsim
