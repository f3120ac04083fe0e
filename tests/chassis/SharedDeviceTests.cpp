// Sessions on one chassis share one device: eight threads read every
// attribute of the shared device while a ninth opens and closes further
// sessions on it. Every call must give the answer it gives alone.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "qxhalvek.h"
#include "tests/chassis/ChassisCases.h"
#include "tests/chassis/ChassisModels.h"
#include "tests/chassis/ChassisTestSystem.h"

namespace chassistest {
namespace {

constexpr int kReaders = 8;
constexpr int kRounds = 25;
constexpr int kReopenings = 200;

struct tSharedCase {
  const char* name;
  std::vector<tCase> (*cases)();
};
void PrintTo(const tSharedCase& item, std::ostream* out) { *out << item.name; }

class SharedDevice : public testing::TestWithParam<tSharedCase> {
 protected:
  tChassisSystem system_{CypressDescriptions(), CombinedModel()};
};

TEST_P(SharedDevice, ConcurrentReadersAndOpenersGetOnlyTheExpectedAnswers) {
  const std::vector<tCase> cases = GetParam().cases();
  uint32_t handle = 0;
  ASSERT_EQ(Open(GetParam().name, 0, &handle), 0);

  std::promise<void> start;
  const std::shared_future<void> started = start.get_future().share();
  std::atomic<int> wrongAnswers{0};
  std::atomic<int> wrongOpens{0};
  std::vector<std::thread> threads;
  for (int reader = 0; reader < kReaders; ++reader) {
    threads.emplace_back([&, reader] {
      started.wait();
      for (int round = 0; round < kRounds; ++round) {
        // Each reader walks the table from its own starting point.
        for (size_t i = 0; i < cases.size(); ++i) {
          if (!Answers(handle, cases[(i + static_cast<size_t>(reader) * 7) % cases.size()])) ++wrongAnswers;
        }
      }
    });
  }
  threads.emplace_back([&] {
    started.wait();
    for (int i = 0; i < kReopenings; ++i) {
      uint32_t again = 0;
      if (Open(GetParam().name, 0, &again) != 0 || again != handle) ++wrongOpens;
      QxHalvek_CloseSession(again);
    }
  });
  start.set_value();
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(wrongAnswers.load(), 0);
  EXPECT_EQ(wrongOpens.load(), 0);
  // The first session still holds the device.
  for (const tCase& item : cases) CheckCase(handle, item);
  QxHalvek_CloseSession(handle);
  uint32_t value = 0;
  EXPECT_EQ(QxHalvek_GetAttributeU32(handle, QXHALVEK_ATTR_DEVICE_TYPE, &value), QXHALVEK_ERROR_UNKNOWN_SESSION);
}

INSTANTIATE_TEST_SUITE_P(Devices, SharedDevice,
                         testing::Values(tSharedCase{"PXIChassis1", &CypressCases},
                                         tSharedCase{"PXIChassis3", &StellarisCases},
                                         tSharedCase{"PXI5Slot9", &MonitorModuleCases}),
                         [](const testing::TestParamInfo<tSharedCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace chassistest
