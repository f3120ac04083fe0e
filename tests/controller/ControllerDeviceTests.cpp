// The controller device end to end, through the exported functions, against
// the configuration and SMBus stand-ins and small description folders.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "pxidrivertools/hardwaredb/cPxieChassisDriverDescIni.h"
#include "qxhalvek.h"
#include "source/cControllerDevice.h"
#include "source/windows/cWmiSession.h"
#include "tests/controller/ControllerTestSystem.h"
#include "tests/drivers/StandInCalls.h"

namespace {

using nQXHALVEK100::FreshStatus;
using nQXHALVEK100::tStatus;
using qxtest::ControllerSetup;
using qxtest::ControllerTestSystem;

// A device type of this program only, before the controller's: "KEEPALIVE"
// opens a session without hardware, so that the configuration wrapper exists
// while a test calls the controller's create and describe functions itself.
class tKeepAliveDevice final : public nQXHALVEK100::iDevice {
 public:
  tKeepAliveDevice() : iDevice(0, 0) {}
  void GetResourceName(std::string& name, tStatus&) override { name = "KEEPALIVE"; }
};

nQXHALVEK100::iDevice* CreateKeepAlive(const char* name, uint32_t, tStatus& status) {
  if (std::strcmp(name, "KEEPALIVE") == 0) return new tKeepAliveDevice();
  status.code = QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE;
  return nullptr;
}
void DescribeNothing(const char*, std::list<std::string>&, tStatus&) {}

nQXHALVEK100::tDeviceTypeRegistration gKeepAliveType = {nullptr, &CreateKeepAlive, &DescribeNothing, 10};
const nQXHALVEK100::tDeviceTypeRegistrar gKeepAliveRegistrar(&gKeepAliveType);

constexpr uint32_t kTemperature = QXHALVEK_ATTR_CONTROLLER_TEMPERATURE;

// The processor count and name the system itself reports.
uint32_t SystemProcessorCount() {
  tStatus status = FreshStatus();
  nQXHALVEK100::cWmiSession session(status);
  uint32_t count = 0;
  session.GetProcessorCount(&count, status);
  EXPECT_EQ(status.code, 0);
  return count;
}

std::string SystemProcessorName() {
  tStatus status = FreshStatus();
  nQXHALVEK100::cWmiSession session(status);
  std::string name;
  session.GetProcessorName(0, name, status);
  EXPECT_EQ(status.code, 0);
  return name;
}

class Controller : public testing::Test {
 protected:
  // Builds the system once, with the setup as the test left it.
  ControllerTestSystem& System() {
    if (!system_) system_ = std::make_unique<ControllerTestSystem>(setup_);
    return *system_;
  }

  int32_t Open(const char* name, uint32_t* handle, uint32_t options = 0) {
    System();
    *handle = 12345;
    return QxHalvek_OpenSession_Advanced(name, options, handle);
  }

  uint32_t OpenLocalHost(uint32_t options = 0) {
    uint32_t handle = 0;
    EXPECT_EQ(Open("LOCALHOST", &handle, options), 0);
    return handle;
  }

  static int32_t ReadText(uint32_t handle, uint32_t attribute, std::string* text, uint32_t index = 0) {
    char buffer[512] = {};
    uint32_t size = sizeof buffer;
    const int32_t code = QxHalvek_GetIndexedAttributeSTR(handle, attribute, index, buffer, &size);
    *text = buffer;
    return code;
  }

  // Calls the controller's own create function, next to a session that keeps
  // the configuration wrapper alive.
  int32_t CreateDirectly(const char* name) {
    uint32_t keepAlive = 0;
    EXPECT_EQ(Open("KEEPALIVE", &keepAlive), 0);
    tStatus status = FreshStatus();
    nQXHALVEK100::iDevice* device = nQXHALVEK100::CreateControllerDevice(name, 0, status);
    EXPECT_EQ(device == nullptr, status.code < 0);
    delete device;
    QxHalvek_CloseSession(keepAlive);
    return status.code;
  }

  ControllerSetup setup_;
  std::unique_ptr<ControllerTestSystem> system_;
  // Keep the stand-ins loaded for the whole test, so that what they keep for
  // the process stays reachable between the library's loads and unloads.
  qxtest::StandInCalls configuration_{"qxpxicfgapi.dll"};
  qxtest::SmBusLog bus_;
};

// ---- Which names the controller takes ------------------------------------------

TEST_F(Controller, LocalHostInAnyCaseAndTheConfiguredNameInAnyCaseOpenTheController) {
  for (const char* name : {"LOCALHOST", "localhost", "LocalHost", "PXI0::CTRL", "pxi0::Ctrl"}) {
    uint32_t handle = 0;
    ASSERT_EQ(Open(name, &handle), 0) << name;
    uint32_t type = 0;
    EXPECT_EQ(QxHalvek_GetAttributeU32(handle, QXHALVEK_ATTR_DEVICE_TYPE, &type), 0) << name;
    EXPECT_EQ(type, QXHALVEK_DEVICE_TYPE_PXIE_CONTROLLER) << name;
    QxHalvek_CloseSession(handle);
  }
}

TEST_F(Controller, EachLocalHostOpenMakesItsOwnDeviceAndTheConfiguredNameSharesOne) {
  const uint32_t first = OpenLocalHost();
  const uint32_t second = OpenLocalHost();
  EXPECT_NE(first, second);  // the device's own name is the configured one
  uint32_t byName = 0;
  ASSERT_EQ(Open("pxi0::ctrl", &byName), 0);
  EXPECT_EQ(byName, first);  // the reuse scan finds the first device by its configured name
  QxHalvek_CloseSession(first);
  EXPECT_EQ(bus_.Calls("QXSMBusClose"), 0u);  // still open through byName
  QxHalvek_CloseSession(byName);
  QxHalvek_CloseSession(second);
  EXPECT_EQ(bus_.Calls("QXSMBusClose"), 2u);
}

TEST_F(Controller, TheControllerTypeDeclinesWhatIsNotItsController) {
  EXPECT_EQ(CreateDirectly("PXI0::OTHER"), QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
}

TEST_F(Controller, AControllerWhoseAttribute275IsZeroIsDeclined) {
  setup_.monitorable = 0;
  EXPECT_EQ(CreateDirectly("LOCALHOST"), QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
  EXPECT_EQ(CreateDirectly("PXI0::CTRL"), QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
  EXPECT_EQ(bus_.Calls("QXSMBusOpen"), 0u);
}

TEST_F(Controller, ASystemWithoutControllerIsDeclined) {
  setup_.withController = false;
  EXPECT_EQ(CreateDirectly("LOCALHOST"), QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
}

TEST_F(Controller, AControllerWithoutDescriptionEndsTheOpenWithTheDatabasesCode) {
  setup_.describe = false;
  uint32_t handle = 0;
  EXPECT_EQ(Open("LOCALHOST", &handle), QXHALVEK_ERROR_NO_DESCRIPTION);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(Open("localhost", &handle), QXHALVEK_ERROR_NO_DESCRIPTION);  // tried again, same answer
}

TEST(ControllerDescriptionClass, ARecordOfAnotherClassIsNotAControllerDescription) {
  nQXHALVEK100::nQxPxiDriverTools_1_0::cPxieChassisDriverDescIni chassis;
  tStatus status = FreshStatus();
  EXPECT_EQ(nQXHALVEK100::AsControllerDescription(&chassis, status), nullptr);
  EXPECT_EQ(status.code, QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE);
  EXPECT_STREQ(status.file, "source\\cControllerDevice");
}

TEST_F(Controller, ASystemBusThatCannotBeOpenedEndsTheOpenWithTheLibrarysCode) {
  setup_.faults = "{\"QXSMBusOpen\": {\"result\": -1074}}";
  uint32_t handle = 0;
  EXPECT_EQ(Open("LOCALHOST", &handle), -1074);
  EXPECT_EQ(bus_.Calls("QXSMBusClose"), 0u);  // nothing was opened
  EXPECT_EQ(bus_.Calls("QXSMBusSetAttribute"), 0u);
}

// ---- Identity attributes ---------------------------------------------------------

TEST(ControllerDeviceType, TheCodeFollowsTheFirstUpperCasePxiOfTheModel) {
  struct Case {
    const char* model;
    bool known;
    uint32_t code;
  } cases[] = {
      {"PXIe-7710", true, 3}, {"PXIE-7135", true, 3}, {"NI PXIe", true, 3}, {"PXI-7105", true, 1},
      {"PXI", true, 1},       {"PXI-PXIe", true, 1},  {"PXIx", true, 1},    {"pxie-7710", false, 0},
      {"PXi-7105", false, 0}, {"", false, 0},
  };
  for (const auto& c : cases) {
    uint32_t code = 99;
    EXPECT_EQ(nQXHALVEK100::DeviceTypeFromModel(c.model, &code), c.known) << c.model;
    if (c.known) {
      EXPECT_EQ(code, c.code) << c.model;
    }
  }
}

struct ModelCase {
  const char* model;
  bool pxiExpressDescription;
  int32_t code;
  uint32_t type;
};

class ControllerModel : public Controller, public testing::WithParamInterface<ModelCase> {};

TEST_P(ControllerModel, ModelAndDeviceTypeComeFromTheDescription) {
  setup_.model = GetParam().model;
  setup_.pxiExpressDescription = GetParam().pxiExpressDescription;
  const uint32_t handle = OpenLocalHost();
  std::string model;
  EXPECT_EQ(ReadText(handle, QXHALVEK_ATTR_MODEL, &model), 0);
  EXPECT_EQ(model, GetParam().model);
  uint32_t type = 77;
  EXPECT_EQ(QxHalvek_GetAttributeU32(handle, QXHALVEK_ATTR_DEVICE_TYPE, &type), GetParam().code);
  if (GetParam().code == 0) {
    EXPECT_EQ(type, GetParam().type);
  }
}

std::string ModelCaseName(const testing::TestParamInfo<ModelCase>& info) {
  std::string name;
  for (const char* c = info.param.model; *c != '\0'; ++c) {
    if ((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')) name += *c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Models, ControllerModel,
                         testing::Values(ModelCase{"PXIe-7710", true, 0, 3}, ModelCase{"PXI-7105", false, 0, 1},
                                         ModelCase{"Embedded-7710", true, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED, 0}),
                         ModelCaseName);

TEST_F(Controller, ProcessorCountAndNameComeFromTheOperatingSystem) {
  const uint32_t handle = OpenLocalHost();
  uint32_t count = 0;
  EXPECT_EQ(QxHalvek_GetAttributeU32(handle, QXHALVEK_ATTR_PROCESSOR_COUNT, &count), 0);
  EXPECT_EQ(count, SystemProcessorCount());
  std::string name;
  EXPECT_EQ(ReadText(handle, QXHALVEK_ATTR_PROCESSOR_NAME, &name), 0);
  EXPECT_EQ(name, SystemProcessorName());
  EXPECT_NE(name, "Description CPU");
  std::string computer;
  EXPECT_EQ(ReadText(handle, QXHALVEK_ATTR_COMPUTER_NAME, &computer), 0);
  EXPECT_FALSE(computer.empty());
  uint64_t memory = 0;
  EXPECT_EQ(QxHalvek_GetAttributeU64(handle, QXHALVEK_ATTR_TOTAL_VISIBLE_MEMORY, &memory), 0);
  EXPECT_GT(memory, 0u);
}

TEST_F(Controller, ProcessorIndexesAreCheckedAgainstTheOperatingSystemsCount) {
  const uint32_t handle = OpenLocalHost();
  const uint32_t count = SystemProcessorCount();
  std::string name;
  EXPECT_EQ(ReadText(handle, QXHALVEK_ATTR_PROCESSOR_NAME, &name, count - 1), 0);
  EXPECT_EQ(name, SystemProcessorName());  // every valid index answers with the first processor
  for (uint32_t index : {count, 0xFFFFFFFFu}) {
    EXPECT_EQ(ReadText(handle, QXHALVEK_ATTR_PROCESSOR_MANUFACTURER, &name, index), QXHALVEK_ERROR_INVALID_ARGUMENT)
        << index;
    uint64_t hertz = 0;
    EXPECT_EQ(QxHalvek_GetIndexedAttributeU64(handle, QXHALVEK_ATTR_PROCESSOR_CLOCK, index, &hertz),
              QXHALVEK_ERROR_INVALID_ARGUMENT);
    double value = 0.0;
    EXPECT_EQ(QxHalvek_GetIndexedAttributeD64(handle, QXHALVEK_ATTR_PROCESSOR_LOAD, index, &value),
              QXHALVEK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QxHalvek_GetIndexedAttributeD64(handle, QXHALVEK_ATTR_PROCESSOR_VOLTAGE, index, &value),
              QXHALVEK_ERROR_INVALID_ARGUMENT);
  }
}

TEST_F(Controller, AttributesTheControllerDoesNotAnswerAndEverySetter) {
  const uint32_t handle = OpenLocalHost();
  uint64_t wide = 0;
  EXPECT_EQ(QxHalvek_GetAttributeU64(handle, QXHALVEK_ATTR_MODEL, &wide), QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
  uint32_t narrow = 0;
  EXPECT_EQ(QxHalvek_GetAttributeU32(handle, QXHALVEK_ATTR_FAN_COUNT, &narrow), QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
  double value = 0.0;
  EXPECT_EQ(QxHalvek_GetAttributeD64(handle, QXHALVEK_ATTR_SENSOR_TEMPERATURE, &value),
            QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);
  std::string text;
  EXPECT_EQ(ReadText(handle, QXHALVEK_ATTR_CMC_ID_STRING_1, &text), QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED);

  EXPECT_EQ(QxHalvek_SetIndexedAttributeU32(handle, QXHALVEK_ATTR_PROCESSOR_COUNT, 0, 1), QXHALVEK_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(QxHalvek_SetIndexedAttributeU64(handle, QXHALVEK_ATTR_TOTAL_VISIBLE_MEMORY, 0, 1),
            QXHALVEK_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(QxHalvek_SetIndexedAttributeD64(handle, kTemperature, 0, 1.0), QXHALVEK_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(QxHalvek_SetIndexedAttributeSTR(handle, QXHALVEK_ATTR_COMPUTER_NAME, 0, "x"), QXHALVEK_ERROR_NOT_SUPPORTED);
}

// ---- Temperature ----------------------------------------------------------------

TEST_F(Controller, TemperatureBehindTheSwitchSelectsTheSensorAndRestoresTheSwitch) {
  const uint32_t handle = OpenLocalHost();
  bus_.Clear();
  double degrees = 0.0;
  ASSERT_EQ(QxHalvek_GetAttributeD64(handle, kTemperature, &degrees), 0);
  EXPECT_DOUBLE_EQ(degrees, 45.5);
  const std::vector<std::string> expected = {
      "SetAttribute 1001=1 -> 0",          "Lock -> 0",
      "QuickWrite 0xE0 -> 0",              "SendByte 0xE0 0x04 pec=0 -> 0",
      "SendByte 0x98 0x01 pec=1 -> 0",     "ReceiveByte 0x98 pec=1 -> 0",
      "SendByte 0x98 0x10 pec=1 -> 0",     "ReceiveByte 0x98 pec=1 -> 0",
      "SendByte 0xE0 0x05 pec=0 -> 0",     "Unlock -> 0",
  };
  EXPECT_EQ(bus_.Lines(), expected);
}

TEST_F(Controller, TemperatureWithoutSwitchReadsTheSensorAloneAndReportsNoFailure) {
  setup_.busSwitch = false;
  setup_.supportsTempCrc = "0";
  setup_.sensorPec = "unsupported";  // a PEC flag would fail the reads
  const uint32_t handle = OpenLocalHost();
  bus_.Clear();
  double degrees = 0.0;
  ASSERT_EQ(QxHalvek_GetAttributeD64(handle, kTemperature, &degrees), 0);
  EXPECT_DOUBLE_EQ(degrees, 45.5);
  const std::vector<std::string> expected = {
      "SetAttribute 1001=1 -> 0",      "Lock -> 0",
      "QuickWrite 0xE0 -> -319006",    "SendByte 0x98 0x01 pec=1 -> 0",
      "ReceiveByte 0x98 pec=0 -> 0",   "SendByte 0x98 0x10 pec=1 -> 0",
      "ReceiveByte 0x98 pec=0 -> 0",   "Unlock -> 0",
  };
  EXPECT_EQ(bus_.Lines(), expected);
}

TEST_F(Controller, TemperatureIndexIsCheckedAgainstTheProcessorCountWithoutTouchingTheBus) {
  const uint32_t handle = OpenLocalHost();
  const uint32_t count = SystemProcessorCount();
  double degrees = 0.0;
  EXPECT_EQ(QxHalvek_GetIndexedAttributeD64(handle, kTemperature, count - 1, &degrees), 0);
  EXPECT_DOUBLE_EQ(degrees, 45.5);
  const uint64_t quickWrites = bus_.Calls("QXSMBusQuickWrite");
  EXPECT_EQ(QxHalvek_GetIndexedAttributeD64(handle, kTemperature, count, &degrees), QXHALVEK_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(bus_.Calls("QXSMBusQuickWrite"), quickWrites);
}

TEST_F(Controller, ADescriptionWithoutSupportsTempCrcFailsTheTemperature) {
  setup_.supportsTempCrc = "";
  const uint32_t handle = OpenLocalHost();
  double degrees = 0.0;
  EXPECT_EQ(QxHalvek_GetAttributeD64(handle, kTemperature, &degrees), QXHALVEK_ERROR_INI_KEY_MISSING);
  EXPECT_EQ(bus_.Calls("QXSMBusLock"), 0u);
}

// A second controller device (other open options, its own bus handle) reads
// on another thread: it would wait for ever if either lock were left held.
void ExpectBothLocksFree(uint32_t otherHandle, qxtest::SmBusLog& bus) {
  EXPECT_EQ(bus.Calls("QXSMBusLock"), bus.Calls("QXSMBusUnlock"));
  int32_t code = 1;
  double degrees = 0.0;
  std::thread([&] { code = QxHalvek_GetAttributeD64(otherHandle, kTemperature, &degrees); }).join();
  EXPECT_EQ(code, 0);
  EXPECT_DOUBLE_EQ(degrees, 45.5);
}

TEST_F(Controller, AFailingBusLockLeavesBothLocksFree) {
  setup_.faults = "{\"QXSMBusLock\": {\"result\": -1075, \"times\": 1}}";
  const uint32_t failing = OpenLocalHost();
  const uint32_t other = OpenLocalHost(1);
  double degrees = -1.0;
  EXPECT_EQ(QxHalvek_GetAttributeD64(failing, kTemperature, &degrees), -1075);
  EXPECT_EQ(bus_.Calls("QXSMBusUnlock"), 0u);  // the library's lock was never taken
  EXPECT_EQ(bus_.Calls("QXSMBusQuickWrite"), 0u);
  std::thread([&] {
    double value = 0.0;
    EXPECT_EQ(QxHalvek_GetAttributeD64(other, kTemperature, &value), 0);
  }).join();
  EXPECT_EQ(QxHalvek_GetAttributeD64(failing, kTemperature, &degrees), 0);
}

TEST_F(Controller, ATransferFailingMidSequenceSkipsTheRestButReleasesBothLocks) {
  setup_.faults = "{\"QXSMBusReceiveByte\": {\"result\": -1076, \"times\": 1}}";
  const uint32_t failing = OpenLocalHost();
  const uint32_t other = OpenLocalHost(1);
  bus_.Clear();
  double degrees = -1.0;
  EXPECT_EQ(QxHalvek_GetAttributeD64(failing, kTemperature, &degrees), -1076);
  EXPECT_DOUBLE_EQ(degrees, 0.0);  // written all the same, with the bytes not read as 0
  const std::vector<std::string> expected = {
      "SetAttribute 1001=1 -> 0",      "Lock -> 0",
      "QuickWrite 0xE0 -> 0",          "SendByte 0xE0 0x04 pec=0 -> 0",
      "SendByte 0x98 0x01 pec=1 -> 0", "ReceiveByte 0x98 pec=1 -> -1076",
      "Unlock -> 0",
  };
  EXPECT_EQ(bus_.Lines(), expected);
  ExpectBothLocksFree(other, bus_);
}

TEST_F(Controller, AFailingUnlockIsReportedAndStillLeavesTheProcessLock) {
  setup_.faults = "{\"QXSMBusUnlock\": {\"result\": -1077, \"times\": 1}}";
  const uint32_t failing = OpenLocalHost();
  double degrees = -1.0;
  EXPECT_EQ(QxHalvek_GetAttributeD64(failing, kTemperature, &degrees), -1077);
  // Another thread gets the process lock; the stand-in's bus lock belongs to
  // the same bus handle, which may take it again.
  int32_t code = 1;
  std::thread([&] { code = QxHalvek_GetAttributeD64(failing, kTemperature, &degrees); }).join();
  EXPECT_EQ(code, 0);
}

// ---- Sessions on other threads -----------------------------------------------

TEST_F(Controller, AReadFromAThreadThatDidNotOpenTheSessionBehavesAsTheSystemDoes) {
  const uint32_t handle = OpenLocalHost();
  int32_t code = 1;
  std::string computer;
  std::thread([&] { code = ReadText(handle, QXHALVEK_ATTR_COMPUTER_NAME, &computer); }).join();
#ifdef _WIN32
  EXPECT_EQ(code, QXHALVEK_ERROR_WMI_LOCATOR_FAILED);  // COM is not initialised on that thread
#else
  EXPECT_EQ(code, 0);  // no apartments: any thread reads
  EXPECT_FALSE(computer.empty());
#endif
  double degrees = 0.0;
  std::thread([&] { code = QxHalvek_GetAttributeD64(handle, kTemperature, &degrees); }).join();
  EXPECT_EQ(code, 0);  // the temperature needs no COM
}

// ---- The describe function --------------------------------------------------------

class ControllerDescribe : public Controller {
 protected:
  std::list<std::string> Describe(const char* category, int32_t* code) {
    uint32_t keepAlive = 0;
    EXPECT_EQ(Open("KEEPALIVE", &keepAlive), 0);
    std::list<std::string> names = {"earlier"};
    tStatus status = FreshStatus();
    nQXHALVEK100::DescribeControllers(category, names, status);
    *code = status.code;
    QxHalvek_CloseSession(keepAlive);
    return names;
  }
};

TEST_F(ControllerDescribe, AMonitorableControllerIsListedByItsConfiguredName) {
  int32_t code = 1;
  const std::list<std::string> expected = {"earlier", "PXI0::CTRL"};
  EXPECT_EQ(Describe(nullptr, &code), expected);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Describe("Halvek Pxi(e) Controller", &code), expected);
  const std::list<std::string> untouched = {"earlier"};
  EXPECT_EQ(Describe("Halvek Pxi(e) Chassis", &code), untouched);
  EXPECT_EQ(Describe("halvek pxi(e) controller", &code), untouched);
}

TEST_F(ControllerDescribe, AControllerWhoseDescriptionDoesNotSupportHalvekIsNotListed) {
  setup_.supportsHalvek = "";
  int32_t code = 1;
  const std::list<std::string> untouched = {"earlier"};
  EXPECT_EQ(Describe(nullptr, &code), untouched);
  EXPECT_EQ(code, 0);
}

TEST_F(ControllerDescribe, Attribute275IsNotConsulted) {
  setup_.monitorable = 0;
  setup_.pxiExpressDescription = false;
  setup_.model = "PXI-7105";
  int32_t code = 1;
  const std::list<std::string> expected = {"earlier", "PXI0::CTRL"};
  EXPECT_EQ(Describe(nullptr, &code), expected);
}

}  // namespace
