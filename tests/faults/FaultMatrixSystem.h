// One simulated PXI system with every kind of monitored part, for the vendor
// fault matrix: each part is opened and read through the exported functions
// only, so a fault in any vendor library is seen as a client sees it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace faultmatrix {

// The monitored parts of the system, each with the vendor libraries it uses.
enum class tPart {
  kController,        // PXI0::CTRL: configuration library, SMBus library
  kCypressSmBus,      // PXIChassis1: system module over the SMBus library
  kCypressPlugIn,     // PXIChassis2: system module over the PXISA plug-in
  kStellaris,         // PXIChassis3: controller library by system module descriptor
  kStellarisNetwork,  // 10.1.2.3: controller library by network address
  kMonitorModule,     // PXI5Slot9: finder library
};

const std::vector<tPart>& AllParts();
const char* PartName(tPart part);

// One step of a part's exercise: open, an attribute call, or the close.
enum class tStepKind { kOpen, kGetU32, kGetD64, kGetSTR, kSetU32, kClose };

struct tStep {
  tStepKind kind;
  uint32_t attribute;
  uint32_t index;
};

// Where a part's exercise first failed and with which code; a code of 0
// means every step answered without an error.
struct tOutcome {
  tStep step;
  int32_t code;
};

bool operator==(const tStep& left, const tStep& right);
std::ostream& operator<<(std::ostream& out, const tStep& step);
std::ostream& operator<<(std::ostream& out, const tOutcome& outcome);

tStep OpenStep();
tStep CloseStep();
tStep U32(uint32_t attribute, uint32_t index = 0);
tStep D64(uint32_t attribute, uint32_t index = 0);
tStep STR(uint32_t attribute, uint32_t index = 0);
tStep SetU32(uint32_t attribute, uint32_t index = 0);

// The descriptions every part needs, found through the registry, and the
// system model with the given "faults" object.
class tFaultSystem {
 public:
  explicit tFaultSystem(const std::string& faultsJson = "{}");
  tFaultSystem(const tFaultSystem&) = delete;
  tFaultSystem& operator=(const tFaultSystem&) = delete;
  void UseFaults(const std::string& faultsJson);

  static std::string ModelJson(const std::string& faultsJson);

 private:
  qxtest::TemporaryFolder folder_;
  qxtest::SimulatedSystem model_;
};

// Opens the part with its open options.
int32_t OpenPart(tPart part, uint32_t* handle);
// One attribute call of a step on an open session (an open or close step
// does nothing here).
int32_t Perform(uint32_t handle, const tStep& step);

// Opens the part, makes every step of its exercise, and closes it again
// (also when a step failed). Reports the first step that failed.
tOutcome Exercise(tPart part);

}  // namespace faultmatrix
