// The demo PXI system of sim/demo for test and benchmark programs: its model
// for the stand-ins and its description folders found through the registry.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/TestEnvironment.h"

namespace qxtest {

class DemoSystem {
 public:
  DemoSystem();
  DemoSystem(const DemoSystem&) = delete;
  DemoSystem& operator=(const DemoSystem&) = delete;

 private:
  TemporaryFolder folder_;
  SimulatedSystem model_;
};

// A part of the demo system with the open options that reach it.
struct tDemoPart {
  const char* name;
  uint32_t options;
};

// Every part of the demo system that opens: the controller, both PXI Express
// chassis (the Stellaris-managed one locally and over the network) and the
// monitor module.
extern const tDemoPart kDemoParts[];
extern const size_t kDemoPartCount;

}  // namespace qxtest
