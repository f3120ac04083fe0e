// A part whose vendor library answers slowly holds up exactly the parts that
// share a lock with it: the process-wide SMBus lock (every call into the SMBus
// library), and the session manager's lock that an open holds against other
// opens and closes (readings of open sessions never wait for it). One call is
// made slow with the simulator's "delayMs" rule; once the stand-in has
// counted it (it is then under way), the other parts are asked at once, each
// on a thread of its own, and looked at shortly before the slow call can have
// ended: a part that waits has not answered yet, one that does not wait has.
// The delay is far longer than any of those answers take.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "qxhalvek.h"
#include "tests/faults/FaultMatrixSystem.h"
#include "tests/faults/StandInCounter.h"
#include "tests/halvekmon/ToolProcess.h"

namespace faultmatrix {
namespace {

using P = tPart;

constexpr int kDelayMs = 3000;

struct tBystander {
  tPart part;
  tStep step;  // an open step opens a session of its own and closes it
  bool waits;
};

struct tSlowCase {
  const char* name;
  const char* entryPoint;  // made slow once
  std::string filters;
  tPart slowPart;
  tStep slowStep;  // an open step: the part is not open beforehand
  std::vector<tBystander> bystanders;
};

std::string SlowRule(const tSlowCase& item) {
  return std::string("{\"") + item.entryPoint + "\": [{\"delayMs\": " + std::to_string(kDelayMs) +
         ", \"times\": 1" + (item.filters.empty() ? "" : ", " + item.filters) + "}]}";
}

int32_t Ask(uint32_t handle, tPart part, const tStep& step) {
  if (step.kind != tStepKind::kOpen) return Perform(handle, step);
  uint32_t own = 0;
  const int32_t code = OpenPart(part, &own);
  if (code >= 0) QxHalvek_CloseSession(own);
  return code;
}

const tStep kTemperature = D64(QXHALVEK_ATTR_SENSOR_TEMPERATURE);
const tStep kRail = D64(QXHALVEK_ATTR_RAIL_VOLTAGE);
const tStep kControllerTemperature = D64(QXHALVEK_ATTR_CONTROLLER_TEMPERATURE);

const std::vector<tSlowCase>& SlowCases() {
  static const std::vector<tSlowCase> cases = {
      // A chassis's bus answers slowly: the controller's sensor, on another bus, waits for the
      // process-wide SMBus lock; the parts without the SMBus library do not.
      {"ChassisBusTransfer", "QXSMBusReadWord", R"("bus": "QXSMBUS::CHASSIS1")", P::kCypressSmBus, kRail,
       {{P::kController, kControllerTemperature, true},
        {P::kCypressPlugIn, kRail, false},
        {P::kStellaris, kTemperature, false},
        {P::kStellarisNetwork, kTemperature, false},
        {P::kMonitorModule, kTemperature, false},
        {P::kStellarisNetwork, OpenStep(), false}}},
      // The controller's sensor answers slowly: the chassis on the SMBus library waits.
      {"ControllerBusTransfer", "QXSMBusReceiveByte", "", P::kController, kControllerTemperature,
       {{P::kCypressSmBus, kRail, true},
        {P::kCypressPlugIn, kRail, false},
        {P::kStellarisNetwork, kTemperature, false},
        {P::kMonitorModule, kTemperature, false}}},
      // A controller library that answers one chassis slowly holds up no other part.
      {"ControllerLibraryCall", "QxCmcApi_GetAttributeD64", R"("address": "10.1.2.3")", P::kStellarisNetwork,
       kTemperature,
       {{P::kStellaris, kTemperature, false},
        {P::kController, kControllerTemperature, false},
        {P::kCypressSmBus, kRail, false},
        {P::kMonitorModule, kTemperature, false}}},
      // A slow open holds the session manager's lock: every other open waits, and so does what
      // waits for the SMBus library; readings of the other sessions do not.
      {"OpenOnASlowBus", "QXSMBusOpen", R"("bus": "QXSMBUS::CHASSIS1")", P::kCypressSmBus, OpenStep(),
       {{P::kMonitorModule, OpenStep(), true},
        {P::kController, kControllerTemperature, true},
        {P::kCypressPlugIn, kRail, false},
        {P::kStellarisNetwork, kTemperature, false},
        {P::kMonitorModule, kTemperature, false}}},
  };
  return cases;
}

class SlowPart : public ::testing::TestWithParam<size_t> {};

TEST_P(SlowPart, HoldsUpOnlyThePartsThatShareItsLock) {
  const tSlowCase& item = SlowCases()[GetParam()];
  tFaultSystem system;
  std::map<tPart, uint32_t> handles;
  for (tPart part : AllParts()) {
    if (part == item.slowPart && item.slowStep.kind == tStepKind::kOpen) continue;
    ASSERT_GE(OpenPart(part, &handles[part]), 0) << PartName(part);
  }
  system.UseFaults(SlowRule(item));
  const uint64_t callsBefore = StandInCalls(item.entryPoint);

  // The slow call cannot end before this: whatever has not answered by then
  // is waiting for it, whatever has answered does not.
  const auto slowEndsNoEarlier = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDelayMs);
  std::atomic<bool> slowDone{false};
  std::thread slow([&] {
    EXPECT_GE(Ask(handles[item.slowPart], item.slowPart, item.slowStep), 0) << "the slow part itself";
    slowDone = true;
  });
  while (StandInCalls(item.entryPoint) == callsBefore && !slowDone) std::this_thread::yield();

  const size_t count = item.bystanders.size();
  std::vector<std::atomic<bool>> answered(count);
  std::vector<std::thread> askers;
  for (size_t i = 0; i < count; ++i) {
    askers.emplace_back([&, i] {
      const tBystander& bystander = item.bystanders[i];
      EXPECT_GE(Ask(handles[bystander.part], bystander.part, bystander.step), 0) << PartName(bystander.part);
      answered[i] = true;
    });
  }
  // Every part is given until shortly before the slow call can end: a part
  // that has not answered by then waits for it, whatever its thread's start.
  const auto allAnswered = [&] {
    for (size_t i = 0; i < count; ++i) {
      if (!answered[i]) return false;
    }
    return true;
  };
  const auto lastLook = slowEndsNoEarlier - std::chrono::milliseconds(kDelayMs / 5);
  while (!allAnswered() && std::chrono::steady_clock::now() < lastLook) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::vector<bool> seen(count);
  for (size_t i = 0; i < count; ++i) seen[i] = answered[i];
  const bool whileSlow = std::chrono::steady_clock::now() < slowEndsNoEarlier;

  for (std::thread& asker : askers) asker.join();
  slow.join();
  ASSERT_TRUE(whileSlow) << "the answers were looked at only after the slow call could have ended";
  for (size_t i = 0; i < count; ++i) {
    const tBystander& bystander = item.bystanders[i];
    EXPECT_EQ(seen[i], !bystander.waits)
        << PartName(bystander.part) << " " << bystander.step << (bystander.waits ? " must wait" : " must not wait");
  }
  for (const auto& opened : handles) QxHalvek_CloseSession(opened.second);
}

INSTANTIATE_TEST_SUITE_P(Locks, SlowPart, ::testing::Range<size_t>(0, SlowCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) { return SlowCases()[param.param].name; });


// halvekmon reads each part on a thread of its own: the chassis whose bus
// answers slowly is reported as giving no answer in time, the parts that
// share no lock with it as they answered.
TEST(SlowPartInHalvekmon, IsReportedAfterTheDeadlineWhileThePartsBesideItAnswer) {
  tFaultSystem system(R"({"QXSMBusReadWord": [{"delayMs": 8000, "times": 1, "bus": "QXSMBUS::CHASSIS1"}]})");
  const qxtest::tToolRun run = qxtest::RunHalvekmon(
      {"--format", "json", "--timeout", "3", "PXIChassis1", "PXIChassis2", "PXI5Slot9", "--network", "10.1.2.3"});
  const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(document.is_object()) << run.out << run.err;
  std::map<std::string, int> codes;
  std::map<std::string, bool> answered;
  for (const nlohmann::json& part : document.at("parts")) {
    codes[part.at("resource").get<std::string>()] = part.at("code").get<int>();
    answered[part.at("resource").get<std::string>()] = part.at("answered").get<bool>();
  }
  EXPECT_EQ(codes["PXIChassis1"], QXHALVEK_ERROR_TIMEOUT);
  EXPECT_FALSE(answered["PXIChassis1"]);
  for (const char* other : {"PXIChassis2", "PXI5Slot9", "10.1.2.3"}) {
    EXPECT_EQ(codes[other], QXHALVEK_SUCCESS) << other;
    EXPECT_TRUE(answered[other]) << other;
  }
}

}  // namespace
}  // namespace faultmatrix
