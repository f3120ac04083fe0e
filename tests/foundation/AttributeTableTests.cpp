// The attribute dispatcher of the device base, on a small device class of
// its own: which code an unserved identifier or value type gets, the index
// check against the group count, and when the output is written.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "qxhalvek.h"
#include "source/iDevice.h"

namespace nQXHALVEK100 {
namespace {

constexpr uint32_t kCount = 0x7101;      // U32, no index
constexpr uint32_t kReading = 0x7102;    // U32 per fan; fails with failWith after writing
constexpr uint32_t kAsRead = 0x7103;     // D64 per fan, written also when it fails
constexpr uint32_t kSetting = 0x7104;    // U32 per fan, get and set
constexpr uint32_t kBaseOnly = 0x7105;   // STR, from the base table
constexpr uint32_t kOverridden = 0x7106; // STR in both tables; the derived row wins

class cBaseTableDevice : public iDevice {
 public:
  cBaseTableDevice() : iDevice(0, 0) {}
  void GetResourceName(std::string& name, tStatus&) override { name = "TABLE"; }

 protected:
  const tAttributeTable* Attributes() const override { return &kBaseTable; }
  static const tAttributeTable kBaseTable;

 private:
  static const tAttribute kBaseRows[];
  void ReadBase(std::string& value, tStatus&) { value = "base"; }
};

const tAttribute cBaseTableDevice::kBaseRows[] = {
    STR<&cBaseTableDevice::ReadBase>(kBaseOnly),
    STR<&cBaseTableDevice::ReadBase>(kOverridden),
};
const tAttributeTable cBaseTableDevice::kBaseTable = {kBaseRows, std::size(kBaseRows),
                                                      Served({tValueType::kSTR}), 0};

class cTableDevice : public cBaseTableDevice {
 public:
  uint32_t fans = 2;
  int32_t failWith = 0;
  int reads = 0;
  uint32_t written = 0;

 protected:
  const tAttributeTable* Attributes() const override { return &kTable; }
  uint32_t GroupCount(tGroup group, tStatus&) override { return group == tGroup::kFans ? fans : 0; }

 private:
  static const tAttribute kRows[];
  static const tAttributeTable kTable;

  void Fail(tStatus& status) {
    if (failWith != 0) SetStatusCode(status, failWith, "test", "test", 1);
  }
  void ReadCount(uint32_t* value, tStatus&) { *value = fans; }
  void ReadReading(uint32_t index, uint32_t* value, tStatus& status) {
    ++reads;
    *value = 1000 + index;
    Fail(status);
  }
  void ReadAsRead(uint32_t index, double* value, tStatus& status) {
    *value = 0.5 + index;
    Fail(status);
  }
  void ReadSetting(uint32_t, uint32_t* value, tStatus&) { *value = written; }
  void WriteSetting(uint32_t, uint32_t value, tStatus&) { written = value; }
  void ReadOverride(std::string& value, tStatus&) { value = "derived"; }
};

const tAttribute cTableDevice::kRows[] = {
    U32<&cTableDevice::ReadCount>(kCount),
    U32<&cTableDevice::ReadReading>(kReading, tGroup::kFans),
    D64<&cTableDevice::ReadAsRead>(kAsRead, tGroup::kFans, tOutput::kAsRead),
    U32<&cTableDevice::ReadSetting, &cTableDevice::WriteSetting>(kSetting, tGroup::kFans),
    STR<&cTableDevice::ReadOverride>(kOverridden),
};
const tAttributeTable cTableDevice::kTable = {kRows, std::size(kRows),
                                              Served({tValueType::kSTR, tValueType::kU32, tValueType::kD64}),
                                              Served({tValueType::kU32, tValueType::kD64}), &kBaseTable};

TEST(AttributeTable, AnIdentifierOrValueTypeTheClassDoesNotServeGetsItsCode) {
  cTableDevice device;
  struct tCase {
    const char* what;
    int32_t code;
    int32_t expected;
  };
  auto getU32 = [&](uint32_t id) {
    tStatus status = FreshStatus();
    uint32_t value = 0;
    device.GetU32(id, 0, &value, status);
    return status.code;
  };
  auto getU64 = [&](uint32_t id) {
    tStatus status = FreshStatus();
    uint64_t value = 0;
    device.GetU64(id, 0, &value, status);
    return status.code;
  };
  auto setU32 = [&](uint32_t id) {
    tStatus status = FreshStatus();
    const uint32_t value = 1;
    device.SetU32(id, 0, &value, status);
    return status.code;
  };
  auto setD64 = [&](uint32_t id) {
    tStatus status = FreshStatus();
    const double value = 1.0;
    device.SetD64(id, 0, &value, status);
    return status.code;
  };
  auto setSTR = [&](uint32_t id) {
    tStatus status = FreshStatus();
    device.SetSTR(id, 0, "x", status);
    return status.code;
  };
  const tCase cases[] = {
      {"unknown identifier of a served type", getU32(0x7999), QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED},
      {"identifier of another value type", getU32(kAsRead), QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED},
      {"value type the class does not serve", getU64(kCount), QXHALVEK_ERROR_NOT_SUPPORTED},
      {"set of a read-only row", setU32(kReading), QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED},
      {"served set type without rows", setD64(kAsRead), QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED},
      {"set type the class does not serve", setSTR(kOverridden), QXHALVEK_ERROR_NOT_SUPPORTED},
      {"a readable row", getU32(kCount), QXHALVEK_SUCCESS},
  };
  for (const tCase& entry : cases) EXPECT_EQ(entry.code, entry.expected) << entry.what;
}

TEST(AttributeTable, TheIndexIsCheckedAgainstTheGroupCountBeforeTheReaderRuns) {
  cTableDevice device;
  for (uint32_t fans : {0u, 2u}) {
    device.fans = fans;
    device.reads = 0;
    tStatus status = FreshStatus();
    uint32_t value = 7;
    device.GetU32(kReading, fans, &value, status);
    EXPECT_EQ(status.code, QXHALVEK_ERROR_INVALID_ARGUMENT) << fans;
    EXPECT_EQ(device.reads, 0);
    EXPECT_EQ(value, 7u);
  }
  tStatus status = FreshStatus();
  uint32_t value = 0;
  device.GetU32(kReading, 1, &value, status);
  EXPECT_EQ(status.code, QXHALVEK_SUCCESS);
  EXPECT_EQ(value, 1001u);

  const uint32_t setting = 42;
  tStatus outOfRange = FreshStatus();
  device.SetU32(kSetting, 2, &setting, outOfRange);
  EXPECT_EQ(outOfRange.code, QXHALVEK_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(device.written, 0u) << "the writer never ran";
}

TEST(AttributeTable, TheOutputIsWrittenOnlyOnSuccessUnlessTheRowSaysOtherwise) {
  cTableDevice device;
  device.failWith = -4711;
  tStatus failed = FreshStatus();
  uint32_t reading = 7;
  device.GetU32(kReading, 1, &reading, failed);
  EXPECT_EQ(failed.code, -4711);
  EXPECT_EQ(reading, 7u);

  tStatus asRead = FreshStatus();
  double value = 0.0;
  device.GetD64(kAsRead, 1, &value, asRead);
  EXPECT_EQ(asRead.code, -4711);
  EXPECT_DOUBLE_EQ(value, 1.5);

  device.failWith = 24900;  // a warning is no failure: the value arrives
  tStatus warned = FreshStatus();
  device.GetU32(kReading, 0, &reading, warned);
  EXPECT_EQ(warned.code, 24900);
  EXPECT_EQ(reading, 1000u);
}

TEST(AttributeTable, AnErrorAlreadyHeldStopsEveryOperation) {
  cTableDevice device;
  tStatus status = FreshStatus();
  SetStatusCode(status, -1, "earlier", "earlier", 1);
  uint32_t value = 7;
  device.GetU32(kReading, 0, &value, status);
  const uint32_t setting = 42;
  device.SetU32(kSetting, 0, &setting, status);
  EXPECT_EQ(status.code, -1);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(device.reads, 0);
  EXPECT_EQ(device.written, 0u);
}

TEST(AttributeTable, TheClassesRowsComeBeforeItsBaseTable) {
  cTableDevice device;
  std::string text;
  tStatus status = FreshStatus();
  device.GetSTR(kOverridden, 0, text, status);
  EXPECT_EQ(text, "derived");
  device.GetSTR(kBaseOnly, 0, text, status);
  EXPECT_EQ(text, "base");
  EXPECT_EQ(status.code, QXHALVEK_SUCCESS);
}

}  // namespace
}  // namespace nQXHALVEK100
