// A simulated PXI system for the chassis device tests: description files in
// a fresh "PXIe Chassis" folder found through the registry, a system model
// for the stand-ins, and readings through the exported functions checked
// against tables of expected answers.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace chassistest {

// One PXI Express chassis driver description file.
struct tDescription {
  std::string fileName;
  std::string text;
};

// [Chassis] Vendor, Model, SupportsHalvek and CMCType (a line left out when
// its value is null), then the [Halvek] section's lines as given.
tDescription ChassisDescription(const std::string& fileName, const std::string& model, const char* cmcType,
                                const char* supportsHalvek, const std::string& halvekLines);

// The registry names the description folder as the resource manager's base
// folder and registers the simulated PXISA plug-in for vendor "Acme".
class tChassisSystem {
 public:
  tChassisSystem(const std::vector<tDescription>& descriptions, const std::string& modelJson);
  // Closes every session opened through Open that is still open.
  ~tChassisSystem();
  tChassisSystem(const tChassisSystem&) = delete;
  tChassisSystem& operator=(const tChassisSystem&) = delete;
  void ReplaceModel(const std::string& modelJson) { model_.Replace(modelJson); }

 private:
  qxtest::TemporaryFolder folder_;
  qxtest::SimulatedSystem model_;
};

// Open with options; the handle is written whatever the outcome. The session
// is closed with the system at the latest.
int32_t Open(const std::string& name, uint32_t options, uint32_t* handle);

struct tTextReading {
  int32_t code;
  std::string text;
};
// A string attribute of any length, asked again with the size the library
// reports when the first buffer is too small.
tTextReading ReadText(uint32_t handle, uint32_t attribute, uint32_t index);

// One call through the exported functions and what it must answer.
enum class tCall { kGetU32, kGetD64, kGetSTR, kGetU64, kSetU32, kSetD64, kSetSTR, kSetU64 };

struct tCase {
  tCall call;
  uint32_t attribute;
  uint32_t index;
  int32_t code;
  double number = 0.0;  // expected U32 or D64 value of a successful get; the value of a set
  std::string text = "";
};

tCase GetU32(uint32_t attribute, uint32_t index, int32_t code, uint32_t value = 0);
tCase GetD64(uint32_t attribute, uint32_t index, int32_t code, double value = 0.0);
tCase GetSTR(uint32_t attribute, uint32_t index, int32_t code, const std::string& text = "");
tCase Other(tCall call, uint32_t attribute, uint32_t index, int32_t code);

// Makes the call on the session and checks its code and, for a successful
// get, its value (doubles within 1e-9). Returns whether it answered as
// expected; failures are reported with the case.
bool CheckCase(uint32_t handle, const tCase& expected);
// The same without GoogleTest assertions, for threads that collect what went
// wrong: empty when the call answered as expected, otherwise the case and
// what it answered.
std::string Mismatch(uint32_t handle, const tCase& expected);

std::ostream& operator<<(std::ostream& out, const tCase& item);

}  // namespace chassistest
