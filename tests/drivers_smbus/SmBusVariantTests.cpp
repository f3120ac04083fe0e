// The SMBus and system module wrappers against variant builds of the
// simulated SMBus library and PXISA plug-in, or with no simulated library at
// all. Each suite runs from its own folder (see CMakeLists.txt), never from
// the program folder.
#include <gtest/gtest.h>

#include "pxiewrapper/cPxieSysModWrapper.h"
#include "pxismbuswrapper/cPxiSmBusWrapper.h"
#include "tests/drivers_smbus/SmBusModels.h"
#include "tests/drivers_smbus/StandInProbe.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestRegistry.h"

namespace nQXHALVEK100 {
namespace {

constexpr char kLibraryFile[] = "qxkavo/quarks/library";

class VariantTest : public ::testing::Test {
 protected:
  VariantTest() : system_(qxtest::SmBusModel()) {
    qxtest::UseRegistry(qxtest::FixturePath("registry/system-module-plugins.reg"));
  }

  qxtest::SimulatedSystem system_;
  tStatus status_ = FreshStatus();
};

// Every operation of a wrapper whose library is missing fails with -52005,
// even on a fresh record, and reaches nothing.
void ExpectEveryOperationFails(cPxiSmBusWrapper& wrapper) {
  uint8_t byte = 0x77;
  uint16_t word = 0x7777;
  uint32_t count = 1;
  const auto fails = [](auto call) {
    tStatus status = FreshStatus();
    call(status);
    return status.code == QXHALVEK_ERROR_INVALID_PARAMETER;
  };
  EXPECT_TRUE(fails([&](tStatus& s) { wrapper.Open("QXSMBUS::CHASSIS1", s); }));
  EXPECT_TRUE(fails([&](tStatus& s) { wrapper.Lock(s); }));
  EXPECT_TRUE(fails([&](tStatus& s) { wrapper.Unlock(s); }));
  EXPECT_TRUE(fails([&](tStatus& s) { wrapper.QuickWrite(0xE0, s); }));
  EXPECT_TRUE(fails([&](tStatus& s) { wrapper.SendByte(0xE0, 4, 0, s); }));
  EXPECT_TRUE(fails([&](tStatus& s) { wrapper.ReceiveByte(0x98, 0, &byte, s); }));
  EXPECT_TRUE(fails([&](tStatus& s) { wrapper.ReadByte(0x58, 0x40, &byte, s); }));
  EXPECT_TRUE(fails([&](tStatus& s) { wrapper.ReadWord(0x58, 0x20, &word, s); }));
  EXPECT_TRUE(fails([&](tStatus& s) { wrapper.ReadBlock(0x58, 0x01, &count, &byte, s); }));
  EXPECT_TRUE(fails([&](tStatus& s) { wrapper.GetAttribute(101, &word, s); }));
  EXPECT_TRUE(fails([&](tStatus& s) { wrapper.SetAttribute(1001, &count, s); }));
  EXPECT_EQ(byte, 0x77);
  EXPECT_EQ(word, 0x7777);
}

// No stand-in beside the program: the SMBus library is missing.
using WithoutSimulator = VariantTest;

TEST_F(WithoutSimulator, TheSmBusWrapperFailsToLoadAndNoOperationReachesALibrary) {
  cPxiSmBusWrapper wrapper(status_);
  EXPECT_EQ(status_.code, QXHALVEK_ERROR_INVALID_PARAMETER);
  EXPECT_STREQ(status_.file, kLibraryFile);
  EXPECT_EQ(wrapper.Entries().Open, nullptr);
  ExpectEveryOperationFails(wrapper);
}

TEST_F(WithoutSimulator, TheSystemModuleWrapperNeedsTheSmBusLibraryOnBothPaths) {
  for (const char* descriptor : {"QXSMBUS::CHASSIS1", "Acme##AX-1000##SM0##QXSMBUS::CHASSIS1"}) {
    tStatus status = FreshStatus();
    cPxieSysModWrapper wrapper(descriptor, status);
    EXPECT_EQ(status.code, QXHALVEK_ERROR_INVALID_PARAMETER) << descriptor;
    EXPECT_STREQ(status.file, kLibraryFile);
    EXPECT_FALSE(wrapper.UsesBuiltInPath());
  }
}

// qxsmbus without QXSMBusReadBlock: the seventeenth entry of the table.
using SmBusWithoutReadBlock = VariantTest;

TEST_F(SmBusWithoutReadBlock, AMissingEntryFailsTheWrapperAndEveryLaterEntryStaysUnresolved) {
  cPxiSmBusWrapper wrapper(status_);
  EXPECT_EQ(status_.code, QXHALVEK_ERROR_INVALID_PARAMETER);
  EXPECT_STREQ(status_.file, kLibraryFile);
  EXPECT_NE(wrapper.Entries().ReadWord, nullptr);
  EXPECT_EQ(wrapper.Entries().ReadBlock, nullptr);
  EXPECT_EQ(wrapper.Entries().WriteFirmware, nullptr);
  tStatus status = FreshStatus();
  uint8_t block[4] = {7, 7, 7, 7};
  uint32_t count = sizeof block;
  wrapper.ReadBlock(0x58, 0x01, &count, block, status);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(block[0], 7);

  tStatus sysMod = FreshStatus();
  cPxieSysModWrapper module("QXSMBUS::CHASSIS1", sysMod);
  EXPECT_EQ(sysMod.code, QXHALVEK_ERROR_INVALID_PARAMETER);
}

// The plug-in without one of its two entries fails the plug-in path only.
using PlugInWithoutGetCount = VariantTest;

TEST_F(PlugInWithoutGetCount, ThePlugInPathFailsAndTheBuiltInPathIsUnaffected) {
  qxtest::StandInProbe plugIn(qxtest::kPlugInLibrary);
  cPxieSysModWrapper wrapper("Acme##AX-1000##SM0##QXSMBUS::CHASSIS1", status_);
  EXPECT_EQ(status_.code, QXHALVEK_ERROR_INVALID_PARAMETER);
  EXPECT_STREQ(status_.file, kLibraryFile);
  uint8_t value = 0x77;
  tStatus read = FreshStatus();
  wrapper.ReadByte(0x58, 0x40, &value, read);
  EXPECT_EQ(read.code, QXHALVEK_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(value, 0x77);

  tStatus builtIn = FreshStatus();
  cPxieSysModWrapper own("Quovix##PXIe-1092##SM0##QXSMBUS::CHASSIS1", builtIn);
  own.ReadByte(0x58, 0x40, &value, builtIn);
  EXPECT_EQ(builtIn.code, 0);
  EXPECT_EQ(value, 0x0F);
  EXPECT_EQ(plugIn.Calls("PXISA_SystemModule_SMBusOperation"), 0u);
}

using PlugInWithoutSMBusOperation = VariantTest;

TEST_F(PlugInWithoutSMBusOperation, TheOperationEntryIsResolvedFirstSoTheCountIsNeverAsked) {
  qxtest::StandInProbe plugIn(qxtest::kPlugInLibrary);
  cPxieSysModWrapper wrapper("Acme##AX-1000##SM0##QXSMBUS::CHASSIS1", status_);
  EXPECT_EQ(status_.code, QXHALVEK_ERROR_INVALID_PARAMETER);
  EXPECT_STREQ(status_.file, kLibraryFile);
  EXPECT_EQ(plugIn.Calls("PXISA_SystemModule_GetCount"), 0u);
}

}  // namespace
}  // namespace nQXHALVEK100
