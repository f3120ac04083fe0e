// Sessions on one chassis share one device: eight threads read every
// attribute of the shared device while a ninth opens and closes further
// sessions on it. Every call must give the answer it gives alone.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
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
  tChassisModel model;
};
void PrintTo(const tSharedCase& item, std::ostream* out) { *out << item.name; }

class SharedDevice : public testing::TestWithParam<tSharedCase> {
 protected:
  tChassisSystem system_{CypressDescriptions(), CombinedModel()};
};

TEST_P(SharedDevice, ConcurrentReadersAndOpenersGetOnlyTheExpectedAnswers) {
  const std::vector<tCase> cases = CasesOf(GetParam().model);
  uint32_t handle = 0;
  ASSERT_EQ(Open(GetParam().name, 0, &handle), 0);

  std::promise<void> start;
  const std::shared_future<void> started = start.get_future().share();
  // What went wrong, collected by the threads and reported after they end:
  // the first wrong answer of each reader, and the first wrong open.
  std::mutex wrongMutex;
  std::vector<std::string> wrong;
  const auto note = [&](const std::string& what) {
    std::lock_guard<std::mutex> lock(wrongMutex);
    wrong.push_back(what);
  };
  std::vector<std::thread> threads;
  for (int reader = 0; reader < kReaders; ++reader) {
    threads.emplace_back([&, reader] {
      started.wait();
      for (int round = 0; round < kRounds; ++round) {
        // Each reader walks the table from its own starting point.
        for (size_t i = 0; i < cases.size(); ++i) {
          const std::string mismatch = Mismatch(handle, cases[(i + static_cast<size_t>(reader) * 7) % cases.size()]);
          if (mismatch.empty()) continue;
          note("reader " + std::to_string(reader) + ", round " + std::to_string(round) + ": " + mismatch);
          return;
        }
      }
    });
  }
  threads.emplace_back([&] {
    started.wait();
    for (int i = 0; i < kReopenings; ++i) {
      uint32_t again = 0;
      const int32_t code = Open(GetParam().name, 0, &again);
      QxHalvek_CloseSession(again);
      if (code == 0 && again == handle) continue;
      note("opening again, time " + std::to_string(i) + ": code " + std::to_string(code) + ", handle " +
           std::to_string(again) + " instead of " + std::to_string(handle));
      return;
    }
  });
  start.set_value();
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(wrong, std::vector<std::string>{});
  // The first session still holds the device.
  for (const tCase& item : cases) CheckCase(handle, item);
  QxHalvek_CloseSession(handle);
  uint32_t value = 0;
  EXPECT_EQ(QxHalvek_GetAttributeU32(handle, QXHALVEK_ATTR_DEVICE_TYPE, &value), QXHALVEK_ERROR_UNKNOWN_SESSION);
}

INSTANTIATE_TEST_SUITE_P(Devices, SharedDevice,
                         testing::Values(tSharedCase{"PXIChassis1", kCypress},
                                         tSharedCase{"PXIChassis3", kStellaris},
                                         tSharedCase{"PXI5Slot9", kMonitorModule}),
                         [](const testing::TestParamInfo<tSharedCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace chassistest
