#include "tests/chassis/ChassisTestSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "qxhalvek.h"
#include "tests/support/TestRegistry.h"

namespace chassistest {

tDescription ChassisDescription(const std::string& fileName, const std::string& model, const char* cmcType,
                                const char* supportsHalvek, const std::string& halvekLines) {
  std::string text = "[Chassis]\nVendor=Quovix\nModel=" + model + "\n";
  if (supportsHalvek != nullptr) text += std::string("SupportsHalvek=") + supportsHalvek + "\n";
  if (cmcType != nullptr) text += std::string("CMCType=") + cmcType + "\n";
  text += "\n[Halvek]\n" + halvekLines + "\n";
  return {fileName, text};
}

tChassisSystem::tChassisSystem(const std::vector<tDescription>& descriptions, const std::string& modelJson)
    : model_(modelJson) {
  const std::string descriptionFolder = folder_.File("PXIe Chassis");
  std::filesystem::create_directories(descriptionFolder);
  for (const tDescription& description : descriptions) {
    qxtest::WriteTextFile(descriptionFolder + "/" + description.fileName, description.text);
  }
  qxtest::UseRegistryText(folder_.File("system.reg"),
                          qxtest::ResourceManagerKeyText(folder_.Path()) +
                              "\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\PXISA\\Services\\System Modules\\Acme\\AX-1000]\n"
                              "\"Library\"=\"qxpxisaplugin.dll\"\n");
}

namespace {
std::mutex gOpenedMutex;
std::vector<uint32_t> gOpened;  // one entry per successful open
}  // namespace

tChassisSystem::~tChassisSystem() {
  std::lock_guard<std::mutex> lock(gOpenedMutex);
  for (uint32_t handle : gOpened) QxHalvek_CloseSession(handle);
  gOpened.clear();
}

int32_t Open(const std::string& name, uint32_t options, uint32_t* handle) {
  const int32_t code = QxHalvek_OpenSession_Advanced(name.c_str(), options, handle);
  if (code >= 0) {
    std::lock_guard<std::mutex> lock(gOpenedMutex);
    gOpened.push_back(*handle);
  }
  return code;
}

tTextReading ReadText(uint32_t handle, uint32_t attribute, uint32_t index) {
  std::string buffer(64, '\0');
  uint32_t size = static_cast<uint32_t>(buffer.size());
  int32_t code = QxHalvek_GetIndexedAttributeSTR(handle, attribute, index, &buffer[0], &size);
  if (code == QXHALVEK_ERROR_BUFFER_TOO_SMALL) {
    buffer.assign(size, '\0');
    code = QxHalvek_GetIndexedAttributeSTR(handle, attribute, index, &buffer[0], &size);
  }
  if (code < 0) return {code, ""};
  return {code, std::string(buffer.c_str())};
}

tCase GetU32(uint32_t attribute, uint32_t index, int32_t code, uint32_t value) {
  return {tCall::kGetU32, attribute, index, code, static_cast<double>(value)};
}
tCase GetD64(uint32_t attribute, uint32_t index, int32_t code, double value) {
  return {tCall::kGetD64, attribute, index, code, value};
}
tCase GetSTR(uint32_t attribute, uint32_t index, int32_t code, const std::string& text) {
  return {tCall::kGetSTR, attribute, index, code, 0.0, text};
}
tCase Other(tCall call, uint32_t attribute, uint32_t index, int32_t code) {
  return {call, attribute, index, code};
}

namespace {
struct tOutcome {
  int32_t code;
  double number;
  std::string text;
};

tOutcome Perform(uint32_t handle, const tCase& item) {
  tOutcome outcome = {0, 0.0, ""};
  switch (item.call) {
    case tCall::kGetU32: {
      uint32_t value = 0;
      outcome.code = QxHalvek_GetIndexedAttributeU32(handle, item.attribute, item.index, &value);
      outcome.number = value;
      break;
    }
    case tCall::kGetD64: {
      double value = 0.0;
      outcome.code = QxHalvek_GetIndexedAttributeD64(handle, item.attribute, item.index, &value);
      outcome.number = value;
      break;
    }
    case tCall::kGetSTR: {
      const tTextReading reading = ReadText(handle, item.attribute, item.index);
      outcome.code = reading.code;
      outcome.text = reading.text;
      break;
    }
    case tCall::kGetU64: {
      uint64_t value = 0;
      outcome.code = QxHalvek_GetIndexedAttributeU64(handle, item.attribute, item.index, &value);
      break;
    }
    case tCall::kSetU32:
      outcome.code = QxHalvek_SetIndexedAttributeU32(handle, item.attribute, item.index,
                                                     static_cast<uint32_t>(item.number));
      break;
    case tCall::kSetD64:
      outcome.code = QxHalvek_SetIndexedAttributeD64(handle, item.attribute, item.index, item.number);
      break;
    case tCall::kSetSTR:
      outcome.code = QxHalvek_SetIndexedAttributeSTR(handle, item.attribute, item.index, item.text.c_str());
      break;
    case tCall::kSetU64:
      outcome.code = QxHalvek_SetIndexedAttributeU64(handle, item.attribute, item.index,
                                                     static_cast<uint64_t>(item.number));
      break;
  }
  return outcome;
}

bool IsGet(tCall call) { return call == tCall::kGetU32 || call == tCall::kGetD64 || call == tCall::kGetSTR; }

bool Matches(const tCase& item, const tOutcome& outcome) {
  if (outcome.code != item.code) return false;
  if (item.code < 0 || !IsGet(item.call)) return true;
  if (item.call == tCall::kGetSTR) return outcome.text == item.text;
  return std::fabs(outcome.number - item.number) <= 1e-9;
}

const char* CallName(tCall call) {
  switch (call) {
    case tCall::kGetU32: return "GetU32";
    case tCall::kGetD64: return "GetD64";
    case tCall::kGetSTR: return "GetSTR";
    case tCall::kGetU64: return "GetU64";
    case tCall::kSetU32: return "SetU32";
    case tCall::kSetD64: return "SetD64";
    case tCall::kSetSTR: return "SetSTR";
    case tCall::kSetU64: return "SetU64";
  }
  return "?";
}
}  // namespace

std::string Mismatch(uint32_t handle, const tCase& expected) {
  const tOutcome outcome = Perform(handle, expected);
  if (Matches(expected, outcome)) return "";
  std::ostringstream text;
  text << expected << ": answered code " << outcome.code << ", number " << outcome.number << ", text \""
       << outcome.text << "\"";
  return text.str();
}

bool CheckCase(uint32_t handle, const tCase& expected) {
  const std::string mismatch = Mismatch(handle, expected);
  if (!mismatch.empty()) ADD_FAILURE() << mismatch;
  return mismatch.empty();
}

std::ostream& operator<<(std::ostream& out, const tCase& item) {
  char attribute[16];
  std::snprintf(attribute, sizeof attribute, "0x%X", static_cast<unsigned>(item.attribute));
  out << CallName(item.call) << "(" << attribute << ", " << item.index << ") expecting code " << item.code;
  if (item.code >= 0 && IsGet(item.call)) {
    if (item.call == tCall::kGetSTR) {
      out << " text \"" << item.text << "\"";
    } else {
      out << " value " << item.number;
    }
  }
  return out;
}

}  // namespace chassistest
