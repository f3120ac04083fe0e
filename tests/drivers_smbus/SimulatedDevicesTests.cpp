// The simulated SMBus devices as the library's callers see them through the
// SMBus wrapper: the controller's temperature sensor behind its bus switch,
// and the registers of the chassis management devices computed from the
// model's physical values or given raw.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "pxismbuswrapper/cPxiSmBusWrapper.h"
#include "sim/common/SimCodes.h"
#include "tests/drivers_smbus/SmBusModels.h"
#include "tests/drivers_smbus/StandInProbe.h"
#include "tests/support/TestEnvironment.h"

namespace nQXHALVEK100 {
namespace {
using ::testing::ElementsAre;

class SimulatedBusTest : public ::testing::Test {
 protected:
  explicit SimulatedBusTest(const std::string& model = qxtest::SmBusModel()) : system_(model) {}

  void Open(const char* bus) {
    wrapper_.Open(bus, status_);
    ASSERT_EQ(status_.code, 0);
    probe_.ClearLog();
  }
  ~SimulatedBusTest() override { wrapper_.Entries().Close(wrapper_.BusHandle()); }

  // One sensor byte: select the register, then receive it.
  uint8_t SensorByte(uint8_t reg, uint32_t pec, tStatus& status) {
    uint8_t value = 0;
    wrapper_.SendByte(0x98, reg, 1, status);
    wrapper_.ReceiveByte(0x98, pec, &value, status);
    return value;
  }

  qxtest::SimulatedSystem system_;
  qxtest::StandInProbe probe_{qxtest::kSmBusLibrary};
  tStatus status_ = FreshStatus();
  cPxiSmBusWrapper wrapper_{status_};
};

TEST_F(SimulatedBusTest, TheControllersSequenceReadsTheSensorBehindTheSwitch) {
  Open("QXSMBUS::SYSTEM");
  wrapper_.Lock(status_);
  wrapper_.QuickWrite(0xE0, status_);
  wrapper_.SendByte(0xE0, 4, 0, status_);
  const uint8_t whole = SensorByte(0x01, 1, status_);
  const uint8_t fraction = SensorByte(0x10, 1, status_);
  wrapper_.SendByte(0xE0, 5, 0, status_);
  wrapper_.Unlock(status_);
  EXPECT_EQ(status_.code, 0);
  EXPECT_EQ(whole, 45);
  EXPECT_EQ(fraction, 0x80);
  EXPECT_THAT(probe_.Log(), ElementsAre("QXSMBUS::SYSTEM Lock -> 0",  //
                                        "QXSMBUS::SYSTEM QuickWrite 0xE0 -> 0",
                                        "QXSMBUS::SYSTEM SendByte 0xE0 0x04 pec=0 -> 0",
                                        "QXSMBUS::SYSTEM SendByte 0x98 0x01 pec=1 -> 0",
                                        "QXSMBUS::SYSTEM ReceiveByte 0x98 pec=1 -> 0",
                                        "QXSMBUS::SYSTEM SendByte 0x98 0x10 pec=1 -> 0",
                                        "QXSMBUS::SYSTEM ReceiveByte 0x98 pec=1 -> 0",
                                        "QXSMBUS::SYSTEM SendByte 0xE0 0x05 pec=0 -> 0",
                                        "QXSMBUS::SYSTEM Unlock -> 0"));
}

// Two buses whose names differ in letter case only.
class TwinBusTest : public SimulatedBusTest {
 protected:
  TwinBusTest()
      : SimulatedBusTest(R"({"smbus": {"buses": [
          {"name": "QXSMBUS::CHASSIS1", "devices": [{"type": "temperatureSensor", "temperature": 5}]},
          {"name": "QXSMBUS::Twin", "devices": [{"type": "temperatureSensor", "temperature": 10}]},
          {"name": "qxsmbus::TWIN", "devices": [{"type": "temperatureSensor", "temperature": 20}]}]}})") {}
};

TEST_F(TwinBusTest, ABusIsFoundByItsNameInAnyLetterCaseAndTheFirstOfTwoAnswers) {
  Open("QxSmBus::tWiN");
  EXPECT_EQ(SensorByte(0x01, 0, status_), 10);
  EXPECT_EQ(status_.code, 0);
  tStatus missing = FreshStatus();
  cPxiSmBusWrapper other{missing};
  other.Open("QXSMBUS::TWINS", missing);
  EXPECT_EQ(missing.code, qxsim::kNotFound);
}

TEST_F(SimulatedBusTest, ASensorBehindTheSwitchAnswersOnlyWhileItsChannelIsSelected) {
  Open("QXSMBUS::SYSTEM");
  wrapper_.QuickWrite(0x98, status_);
  EXPECT_EQ(status_.code, qxsim::kUnreachable);
  tStatus selected = FreshStatus();
  wrapper_.SendByte(0xE0, 4, 0, selected);
  EXPECT_EQ(SensorByte(0x01, 1, selected), 45);
  wrapper_.SendByte(0xE0, 5, 0, selected);
  EXPECT_EQ(selected.code, 0);
  tStatus restored = FreshStatus();
  SensorByte(0x01, 1, restored);
  EXPECT_EQ(restored.code, qxsim::kUnreachable);
}

TEST_F(SimulatedBusTest, ABusWithoutASwitchFailsTheQuickWriteAsAnAbsentDevice) {
  Open("QXSMBUS::CHASSIS2");
  wrapper_.QuickWrite(0xE0, status_);
  EXPECT_EQ(status_.code, qxsim::kUnreachable);
}

// "pec": "required" refuses a receive without the flag, "unsupported" one
// with it, "optional" takes both; the register select is accepted either way.
struct tPecCase {
  const char* rule;
  uint32_t flag;
  int32_t expected;
};

class PecTest : public SimulatedBusTest, public ::testing::WithParamInterface<tPecCase> {
 protected:
  PecTest()
      : SimulatedBusTest(std::string(R"({"smbus": {"buses": [{"name": "PEC", "devices": [
          {"type": "temperatureSensor", "temperature": 21.25, "pec": ")") + GetParam().rule + R"("}]}]}})") {}
};

TEST_P(PecTest, HonoursThePecFlagOfTheReceive) {
  Open("PEC");
  uint8_t whole = 0x77;
  wrapper_.SendByte(0x98, 0x01, GetParam().flag, status_);
  EXPECT_EQ(status_.code, 0);
  wrapper_.ReceiveByte(0x98, GetParam().flag, &whole, status_);
  EXPECT_EQ(status_.code, GetParam().expected);
  EXPECT_EQ(whole, GetParam().expected == 0 ? 21 : 0x77);
}

INSTANTIATE_TEST_SUITE_P(EveryRule, PecTest,
                         ::testing::Values(tPecCase{"required", 1, 0}, tPecCase{"required", 0, qxsim::kPecMismatch},
                                           tPecCase{"unsupported", 0, 0},
                                           tPecCase{"unsupported", 1, qxsim::kPecMismatch}, tPecCase{"optional", 0, 0},
                                           tPecCase{"optional", 1, 0}));

// The management devices' registers from the model's volts, degrees and rpm.
struct tRegisterCase {
  uint8_t address;
  uint8_t command;
  bool word;
  int32_t expectedCode;
  uint16_t expected;
};

void PrintTo(const tRegisterCase& c, std::ostream* out) {
  *out << std::hex << "0x" << int(c.address) << " register 0x" << int(c.command) << (c.word ? " word" : " byte");
}

class ManagementRegisterTest : public SimulatedBusTest, public ::testing::WithParamInterface<tRegisterCase> {};

TEST_P(ManagementRegisterTest, AnswersAsTheChassisManagementDevicesDo) {
  Open("QXSMBUS::CHASSIS1");
  const tRegisterCase& c = GetParam();
  uint16_t value = 0xBEEF;
  if (c.word) {
    wrapper_.ReadWord(c.address, c.command, &value, status_);
  } else {
    uint8_t byte = 0xEF;
    wrapper_.ReadByte(c.address, c.command, &byte, status_);
    value = static_cast<uint16_t>(0xBE00 | byte);
  }
  EXPECT_EQ(status_.code, c.expectedCode);
  if (c.expectedCode == 0) {
    EXPECT_EQ(value, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Chassis1, ManagementRegisterTest,
    ::testing::Values(tRegisterCase{0x58, 0x40, false, 0, 0xBE0F},           // all four rails present
                      tRegisterCase{0x58, 0x22, true, 0, 192},               // +12 V
                      tRegisterCase{0x58, 0x23, true, 0, 205},               // -12 V
                      tRegisterCase{0x58, 0x21, true, 0, 192},               // +5 V
                      tRegisterCase{0x58, 0x20, true, 0, 192},               // +3.3 V
                      tRegisterCase{0x58, 0x54, false, 0, 0xBE03},           // two primary sensors
                      tRegisterCase{0x58, 0x2C, true, 0, 0x4019},            // 25.25 degrees
                      tRegisterCase{0x58, 0x2D, true, 0, 0x00FF},            // -1.0 degrees
                      tRegisterCase{0x58, 0x43, false, 0, 0xBE0A},           // fans at bit positions 1 and 3
                      tRegisterCase{0x58, 0x26, true, 0, 2700},              // 2000 rpm
                      tRegisterCase{0x58, 0x28, true, 0, 3000},              // 1800 rpm
                      tRegisterCase{0x58, 0x45, true, 0, 0x0008},            // the fan at position 3 failed
                      tRegisterCase{0x58, 0x60, false, 0, 0xBE02},           // only position 1's speed is readable
                      tRegisterCase{0x58, 0x27, true, qxsim::kNotFound, 0},  // no fan at position 2
                      tRegisterCase{0x5C, 0x40, false, 0, 0xBE01},           // one secondary sensor
                      tRegisterCase{0x5C, 0x20, true, 0, 0x8020},            // 31.5 degrees
                      tRegisterCase{0x5C, 0x44, false, 0, 0xBE46},           // upper threshold 70
                      tRegisterCase{0x5C, 0x48, false, 0, 0xBEFB},           // lower threshold -5
                      tRegisterCase{0x5C, 0x21, true, qxsim::kNotFound, 0},  // no second secondary sensor
                      tRegisterCase{0x70, 0x00, true, qxsim::kUnreachable, 0}));

TEST_F(SimulatedBusTest, TheIdentificationStringsAreBlockRegisters) {
  Open("QXSMBUS::CHASSIS1");
  for (const auto& [reg, text] : {std::pair<uint8_t, std::string>{0x01, "Quovix"}, {0x02, "PXIe-1092"},
                                  {0x03, "SN-0042"}}) {
    uint8_t block[255];
    uint32_t count = sizeof block;
    wrapper_.ReadBlock(0x58, reg, &count, block, status_);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), count), text);
  }
  uint16_t word = 0;
  wrapper_.ReadWord(0x58, 0x01, &word, status_);
  EXPECT_EQ(status_.code, qxsim::kWrongType);  // a block register read as a word
}

class RawRegisterTest : public SimulatedBusTest {
 protected:
  RawRegisterTest()
      : SimulatedBusTest(R"({"smbus": {"buses": [{"name": "RAW", "devices": [
          {"type": "chassisManager", "rails": {"+12V": 12.0},
           "fans": [{"rpm": 2000, "tachometer": 0}, {"position": 2, "rpm": 0}],
           "registers": {"0x40": "0x05", "0x22": {"error": -77}, "0x02": {"text": "raw"}}}]}]}})") {}
};

TEST_F(RawRegisterTest, RawOverridesWinOverPhysicalValues) {
  Open("RAW");
  uint8_t mask = 0;
  wrapper_.ReadByte(0x58, 0x40, &mask, status_);
  uint16_t stopped = 0xFFFF;
  wrapper_.ReadWord(0x58, 0x25, &stopped, status_);
  uint16_t still = 0xFFFF;
  wrapper_.ReadWord(0x58, 0x27, &still, status_);
  uint8_t block[8];
  uint32_t count = sizeof block;
  wrapper_.ReadBlock(0x58, 0x02, &count, block, status_);
  EXPECT_EQ(status_.code, 0);
  EXPECT_EQ(mask, 0x05);
  EXPECT_EQ(stopped, 0);
  EXPECT_EQ(still, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), count), "raw");
  uint16_t rail = 0;
  wrapper_.ReadWord(0x58, 0x22, &rail, status_);
  EXPECT_EQ(status_.code, -77);
}

TEST_F(SimulatedBusTest, AChangedModelIsReadAtTheNextTransfer) {
  Open("QXSMBUS::CHASSIS2");
  uint16_t word = 0;
  wrapper_.ReadWord(0x58, 0x2C, &word, status_);
  EXPECT_EQ(word, 30);
  system_.Replace(R"({"smbus": {"buses": [{"name": "QXSMBUS::CHASSIS2",
                      "devices": [{"type": "chassisManager", "temperatures": [{"base": 42.0}]}]}]}})");
  wrapper_.ReadWord(0x58, 0x2C, &word, status_);
  EXPECT_EQ(word, 42);
  wrapper_.ReadWord(0x5C, 0x20, &word, status_);
  EXPECT_EQ(status_.code, qxsim::kUnreachable);  // the secondary device is gone
}

}  // namespace
}  // namespace nQXHALVEK100
