// The simulated devices on an SMBus, shared by the SMBus library stand-in and
// the PXISA system-module plug-in stand-in: a temperature sensor (0x98), an
// optional bus switch in front of it (0xE0), and the chassis management
// devices (0x58 primary, 0x5C secondary). A bus and its devices come from one
// entry of the model's "smbus" section (sim/README.md); readings are given as
// physical values and turned into register contents here, and raw register
// overrides take precedence over them.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "sim/common/SimCodes.h"
#include "sim/common/SimModel.h"

namespace qxsim {
namespace smbus {

// One SMBus transfer, as the SMBus library and the plug-in pass it on.
struct tTransfer {
  enum tKind { kQuickWrite, kSendByte, kReceiveByte, kReadByte, kReadWord, kReadBlock };
  tKind kind = kQuickWrite;
  uint8_t address = 0;
  uint8_t command = 0;  // the register of a byte, word or block read
  uint8_t data = 0;     // the byte of SendByte
  uint32_t pec = 0;     // the flag of SendByte and ReceiveByte
};

// What a read returns: a byte or word in value, a block's bytes in block.
struct tAnswer {
  uint16_t value = 0;
  std::string block;
};

// What the devices of one bus remember between transfers: the sensors'
// register pointers and the switches' selected channels, by address. It
// starts again whenever another model is loaded.
struct tBusState {
  uint64_t generation = 0;
  std::map<uint8_t, uint8_t> pointers;
  std::map<uint8_t, uint8_t> channels;
};

// The entry of the "smbus" section's "buses" whose "name" equals busName
// without regard to letter case (the first, when several do); null when there
// is none. Found through the model's busPositions.
const tJson* FindBus(const tModel& model, const std::string& busName);

// Performs a transfer on the bus's devices. An address without a device, or
// a sensor behind a switch that has not selected its channel, answers as an
// absent device does: kUnreachable.
int32_t Perform(const tJson& bus, const tModel& model, tBusState& state, const tTransfer& transfer, tAnswer& answer);

// A bus attribute: 101 and 102 (u16, the system module's identity) and
// 0x20004 (u32, its version) from the bus's "systemModule"; any attribute from
// its raw "attributes". width receives 2 or 4 bytes.
int32_t ReadBusAttribute(const tJson& bus, uint32_t attribute, uint32_t& value, uint32_t& width);

// Register words as the chassis management devices encode them.
uint16_t RailWord(double volts, double nominal, double divisor);
uint16_t TemperatureWord(double degrees);
uint16_t TachometerCount(double rpm);
// The sensor's two bytes: whole degrees and the fraction in 1/256, unsigned.
void SensorBytes(double degrees, uint8_t& whole, uint8_t& fraction);

}  // namespace smbus
}  // namespace qxsim
