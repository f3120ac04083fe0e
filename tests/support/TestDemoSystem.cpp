#include "tests/support/TestDemoSystem.h"

#include "qxhalvek.h"
#include "tests/support/TestRegistry.h"

namespace qxtest {
namespace {

std::string DemoPath(const std::string& relative) { return FixturePath("../../sim/demo/" + relative); }

}  // namespace

DemoSystem::DemoSystem() : model_(ReadTextFile(DemoPath("system.json"))) {
  // The demo's registry, with the descriptions folder of this checkout.
  UseRegistryText(folder_.File("demo.reg"), ResourceManagerKeyText(DemoPath("descriptions")));
}

const tDemoPart kDemoParts[] = {
    {"LOCALHOST", 0},
    {"PXIChassis1", 0},
    {"PXIChassis2", 0},
    {"192.168.10.42", QXHALVEK_OPEN_ALLOW_NETWORK},
    {"PXI3Slot9", 0},
};
const size_t kDemoPartCount = sizeof kDemoParts / sizeof kDemoParts[0];

}  // namespace qxtest
