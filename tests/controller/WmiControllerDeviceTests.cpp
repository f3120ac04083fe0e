// Which WMI session read answers each operating-system attribute of the
// controller, on a scripted provider, and what is left to the controller
// part.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pxidrivertools/hardwaredb/cPxieEmbeddedControllerIni.h"
#include "source/windows/cWmiControllerDevice.h"
#include "tests/controller/ScriptedWmiProvider.h"
#include "tests/support/TestEnvironment.h"

namespace {

using nQXHALVEK100::FreshStatus;
using nQXHALVEK100::tStatus;
using tValue = nQXHALVEK100::nQXKAVO000::tWmiValue;
using tType = tValue::tType;

class WmiControllerDevice : public testing::Test {
 protected:
  WmiControllerDevice() {
    script_->SetProcessorCount(4);
    script_->Set("Win32_OperatingSystem", 0, "CSName", tValue::String("CTRL-HOST"));
    script_->Set("Win32_OperatingSystem", 0, "Caption", tValue::String("Scripted OS 11"));
    script_->Set("Win32_OperatingSystem", 0, "TotalVisibleMemorySize", tValue::String("1"));
    script_->Set("Win32_OperatingSystem", 0, "FreePhysicalMemory", tValue::String("2"));
    script_->Set("Win32_OperatingSystem", 0, "TotalVirtualMemorySize", tValue::String("3"));
    script_->Set("Win32_OperatingSystem", 0, "FreeVirtualMemory", tValue::String("4"));
    script_->Set("Win32_Processor", 0, "Name", tValue::String("Scripted CPU"));
    script_->Set("Win32_Processor", 0, "Manufacturer", tValue::String("Scripted Maker"));
    script_->Set("Win32_Processor", 0, "CurrentClockSpeed", tValue::Unsigned(tType::kUInt32, 2400));
    script_->Set("Win32_Processor", 0, "CurrentVoltage", tValue::Signed(tType::kInt32, 0x8C));
    script_->SetCounters(3, 4000000, 1000000);  // processor 3: 75 %
    script_->SetCounters(4, 4000000, 3000000);  // the total: 25 %

    qxtest::WriteTextFile(folder_.File("controller.ini"),
                          "[ModuleParams]\nModuleStyle = Embedded\n[ModuleId]\nVendor = Quovix\nModel = PXIe-7710\n"
                          "[Halvek]\nSupportsTempCRC = 1\nCpuName = Description CPU\n");
    tStatus status = FreshStatus();
    description_.Load(folder_.File("controller.ini").c_str(), 0, status);
    EXPECT_EQ(status.code, 0);
    device_ = std::make_unique<nQXHALVEK100::cWmiControllerDevice>(
        0x1000, 0, &description_, nullptr, new qxtest::ScriptedWmiProvider(script_), status);
    EXPECT_EQ(status.code, 0);
  }

  std::shared_ptr<qxtest::WmiScript> script_ = std::make_shared<qxtest::WmiScript>();
  qxtest::TemporaryFolder folder_;
  nQXHALVEK100::nQxPxiDriverTools_1_0::cPxieEmbeddedControllerIni description_;
  std::unique_ptr<nQXHALVEK100::cWmiControllerDevice> device_;
};

TEST_F(WmiControllerDevice, TextAttributes) {
  struct Case {
    uint32_t attribute;
    uint32_t index;
    int32_t code;
    const char* text;
  } cases[] = {
      {0x0100, 0, 0, "CTRL-HOST"},
      {0x0101, 9, 0, "Scripted OS 11"},
      {0x2008, 3, 0, "Scripted CPU"},
      {0x2009, 0, 0, "Scripted Maker"},
      {0x2008, 4, QXHALVEK_ERROR_INVALID_ARGUMENT, ""},
      {0x2009, 0xFFFFFFFF, QXHALVEK_ERROR_INVALID_ARGUMENT, ""},
      {0x1000, 7, 0, "PXIe-7710"},
      {0x0200, 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED, ""},
  };
  for (const auto& c : cases) {
    tStatus status = FreshStatus();
    std::string text;
    device_->GetSTR(c.attribute, c.index, text, status);
    EXPECT_EQ(status.code, c.code) << std::hex << c.attribute << " " << c.index;
    EXPECT_EQ(text, c.text) << std::hex << c.attribute;
  }
}

TEST_F(WmiControllerDevice, WideAttributes) {
  struct Case {
    uint32_t attribute;
    uint32_t index;
    int32_t code;
    uint64_t value;
  } cases[] = {
      {0x2007, 3, 0, 2400000000u},
      {0x2007, 4, QXHALVEK_ERROR_INVALID_ARGUMENT, 0},
      {0x3000, 5, 0, 1024},
      {0x3001, 0, 0, 2048},
      {0x3002, 0, 0, 3072},
      {0x3003, 0, 0, 4096},
      {0x1000, 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED, 0},
      {0x2000, 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED, 0},
  };
  for (const auto& c : cases) {
    tStatus status = FreshStatus();
    uint64_t value = 0;
    device_->GetU64(c.attribute, c.index, &value, status);
    EXPECT_EQ(status.code, c.code) << std::hex << c.attribute << " " << c.index;
    EXPECT_EQ(value, c.value) << std::hex << c.attribute;
  }
}

TEST_F(WmiControllerDevice, NumberAttributes) {
  tStatus status = FreshStatus();
  uint32_t count = 0;
  device_->GetU32(QXHALVEK_ATTR_PROCESSOR_COUNT, 0, &count, status);
  uint32_t type = 0;
  device_->GetU32(QXHALVEK_ATTR_DEVICE_TYPE, 0, &type, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(type, 3u);
  tStatus unknown = FreshStatus();
  device_->GetU32(QXHALVEK_ATTR_FAN_COUNT, 0, &count, unknown);
  EXPECT_EQ(unknown.code, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
}

TEST_F(WmiControllerDevice, DoubleAttributes) {
  struct Case {
    uint32_t attribute;
    uint32_t index;
    int32_t code;
    double value;
  } cases[] = {
      {0x0700, 3, 0, 1.2},
      {0x0700, 4, QXHALVEK_ERROR_INVALID_ARGUMENT, 0.0},
      {0x2004, 3, 0, 75.0},
      {0x2004, 4, QXHALVEK_ERROR_INVALID_ARGUMENT, 0.0},
      {0x2005, 9, 0, 25.0},
      {0x200A, 4, QXHALVEK_ERROR_INVALID_ARGUMENT, 0.0},
      {0x5003, 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED, 0.0},
  };
  for (const auto& c : cases) {
    tStatus status = FreshStatus();
    double value = 0.0;
    device_->GetD64(c.attribute, c.index, &value, status);
    EXPECT_EQ(status.code, c.code) << std::hex << c.attribute << " " << c.index;
    EXPECT_DOUBLE_EQ(value, c.value) << std::hex << c.attribute;
  }
}

TEST_F(WmiControllerDevice, TheControllerHasNoWritableAttribute) {
  const uint32_t u32 = 1;
  const uint64_t u64 = 1;
  const double d64 = 1.0;
  tStatus status[4] = {FreshStatus(), FreshStatus(), FreshStatus(), FreshStatus()};
  device_->SetU32(QXHALVEK_ATTR_PROCESSOR_COUNT, 0, &u32, status[0]);
  device_->SetU64(QXHALVEK_ATTR_TOTAL_VISIBLE_MEMORY, 0, &u64, status[1]);
  device_->SetD64(QXHALVEK_ATTR_CONTROLLER_TEMPERATURE, 0, &d64, status[2]);
  device_->SetSTR(QXHALVEK_ATTR_COMPUTER_NAME, 0, "x", status[3]);
  for (const auto& s : status) EXPECT_EQ(s.code, QXHALVEK_ERROR_NOT_SUPPORTED);
}

}  // namespace
