// The chassis management controller wrapper against the simulated controller
// library: sessions by address, typed reads and writes, the string retry.
#include <gtest/gtest.h>

#include <string>

#include "qxcmcapiwrapper/cCmcApiWrapper.h"
#include "sim/common/SimCodes.h"
#include "tests/drivers/StandInCalls.h"
#include "tests/support/TestEnvironment.h"

namespace nQXHALVEK100 {
namespace {

constexpr char kDescriptor[] = "PXI0::SYSMOD::1";
constexpr uint32_t kFanCount = 0x20000200;
constexpr uint32_t kFanSetting = 0x20000211;
constexpr uint32_t kFanStatus = 0x20100217;
constexpr uint32_t kRailVoltage = 0x40500102;
constexpr uint32_t kSensorName = 0x10100001;
constexpr uint32_t kModelString = 0x10400502;
constexpr uint32_t kLongString = 0x10400507;
constexpr uint32_t kMissingString = 0x10400700;
constexpr uint32_t kReadOnly = 0x20100202;

std::string Model() {
  const std::string longText(300, 'L');
  return R"({"cmc": [{"addresses": ["PXI0::SYSMOD::1", "10.1.2.3"], "attributes": {
    "0x20000200": 2,
    "0x20000211": [5, 6],
    "0x20100202": [2400, 2410],
    "0x20100217": [0, {"error": -313116}],
    "0x40500102": [12.05, -11.98],
    "0x10100001": ["Intake", "Exhaust"],
    "0x10400502": "PXIe-1085",
    "0x10400507": ")" + longText + R"(",
    "0x10400700": {"error": -1234}}}]})";
}

class CmcApiWrapper : public testing::Test {
 protected:
  qxtest::SimulatedSystem system_{Model()};
  qxtest::StandInCalls calls_{"qxcmcapi.dll"};
  tStatus status_ = FreshStatus();
};

TEST_F(CmcApiWrapper, OpensOnAnyAddressOfTheControllerInAnyLetterCase) {
  for (const char* address : {kDescriptor, "10.1.2.3", "pxi0::sysmod::1"}) {
    tStatus status = FreshStatus();
    cCmcApiWrapper controller(address, status);
    EXPECT_EQ(status.code, 0) << address;
    EXPECT_NE(controller.Session(), 0u) << address;
  }
}

TEST_F(CmcApiWrapper, AnUnknownAddressFailsTheOpenAndTheWrapperClosesNothing) {
  {
    cCmcApiWrapper controller("10.9.9.9", status_);
    EXPECT_EQ(status_.code, qxsim::kUnreachable);  // the stand-in's "unreachable"
    EXPECT_STREQ(status_.component, "qxHalvek");
    EXPECT_STREQ(status_.file, "qxcmcapiwrapper\\cCmcApiWrapper");
    EXPECT_EQ(controller.Session(), 0u);
  }
  EXPECT_EQ(calls_("QxCmcApi_OpenSession"), 1u);
  EXPECT_EQ(calls_("QxCmcApi_CloseSession"), 0u);
}

TEST_F(CmcApiWrapper, ReadsTypedValuesAndClosesItsSessionOnce) {
  {
    cCmcApiWrapper controller(kDescriptor, status_);
    uint32_t fans = 0;
    double voltage = 0.0;
    std::string name;
    controller.GetAttributeU32(kFanCount, 0, &fans, status_);
    controller.GetAttributeD64(kRailVoltage, 1, &voltage, status_);
    controller.GetAttributeString(kSensorName, 1, name, status_);
    EXPECT_EQ(status_.code, 0);
    EXPECT_EQ(fans, 2u);
    EXPECT_DOUBLE_EQ(voltage, -11.98);
    EXPECT_EQ(name, "Exhaust");
  }
  EXPECT_EQ(calls_("QxCmcApi_CloseSession"), 1u);
}

TEST_F(CmcApiWrapper, ALibraryFailurePassesThroughWithItsOwnCodeAndLeavesTheValue) {
  cCmcApiWrapper controller(kDescriptor, status_);
  uint32_t value = 77;
  controller.GetAttributeU32(kFanStatus, 1, &value, status_);
  EXPECT_EQ(status_.code, -313116);
  EXPECT_EQ(value, 77u);
  controller.GetAttributeU32(kFanStatus, 0, &value, status_);  // an error already held: no call
  EXPECT_EQ(calls_("QxCmcApi_GetAttributeU32"), 1u);
}

TEST_F(CmcApiWrapper, AWrittenFanSettingIsWhatLaterReadsSeeThroughAnotherAddress) {
  {
    cCmcApiWrapper controller(kDescriptor, status_);
    controller.SetAttributeU32(kFanSetting, 1, 42, status_);
    ASSERT_EQ(status_.code, 0);
  }
  cCmcApiWrapper network("10.1.2.3", status_);
  uint32_t first = 0;
  uint32_t second = 0;
  network.GetAttributeU32(kFanSetting, 0, &first, status_);
  network.GetAttributeU32(kFanSetting, 1, &second, status_);
  EXPECT_EQ(status_.code, 0);
  EXPECT_EQ(first, 5u);
  EXPECT_EQ(second, 42u);
}

TEST_F(CmcApiWrapper, WritingAReadOnlyAttributeFails) {
  cCmcApiWrapper controller(kDescriptor, status_);
  controller.SetAttributeU32(kReadOnly, 0, 1, status_);
  EXPECT_EQ(status_.code, qxsim::kReadOnly);
}

TEST_F(CmcApiWrapper, AStringLongerThan255BytesArrivesWholeOnTheSecondCall) {
  cCmcApiWrapper controller(kDescriptor, status_);
  std::string value;
  controller.GetAttributeString(kLongString, 0, value, status_);
  EXPECT_EQ(status_.code, 0);
  EXPECT_EQ(value, std::string(300, 'L'));
  EXPECT_EQ(calls_("QxCmcApi_GetAttributeString"), 2u);
}

TEST_F(CmcApiWrapper, AShortStringTakesOneCall) {
  cCmcApiWrapper controller(kDescriptor, status_);
  std::string value;
  controller.GetAttributeString(kModelString, 0, value, status_);
  EXPECT_EQ(value, "PXIe-1085");
  EXPECT_EQ(calls_("QxCmcApi_GetAttributeString"), 1u);
}

TEST_F(CmcApiWrapper, AStringThatFailsTwiceRecordsTheSecondFailureAndLeavesTheValue) {
  cCmcApiWrapper controller(kDescriptor, status_);
  std::string value = "unchanged";
  controller.GetAttributeString(kMissingString, 0, value, status_);
  EXPECT_EQ(status_.code, -1234);
  EXPECT_EQ(value, "unchanged");
  EXPECT_EQ(calls_("QxCmcApi_GetAttributeString"), 2u);
}

TEST_F(CmcApiWrapper, OnlyTheRetrysOutcomeCountsSoAnEarlierWarningIsLost) {
  cCmcApiWrapper controller(kDescriptor, status_);
  SetStatusCode(status_, 24900, "qxHalvek", "test", 1);
  std::string value;
  controller.GetAttributeString(kLongString, 0, value, status_);
  EXPECT_EQ(status_.code, 0);
  EXPECT_EQ(value.size(), 300u);
}

TEST_F(CmcApiWrapper, AStatusThatHoldsAnErrorMakesNoCallsAtAll) {
  status_.code = -1;
  {
    cCmcApiWrapper controller(kDescriptor, status_);
    EXPECT_EQ(controller.Session(), 0u);
  }
  EXPECT_EQ(calls_("QxCmcApi_OpenSession"), 0u);
  EXPECT_EQ(status_.code, -1);
}

}  // namespace
}  // namespace nQXHALVEK100
