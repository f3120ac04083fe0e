// Sixteen threads on the demo system through the exported functions only:
// opens of every part (network and unknown names too), every attribute group
// in and out of range, fan writes, closes of sessions that other threads are
// reading, double closes, and readers of a held chassis session while other
// threads open and close another session of the same chassis. Every answer
// must be the one a single thread gets; under ThreadSanitizer the run must
// also be free of reports. The work is a fixed number of rounds.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "qxhalvek.h"
#include "tests/support/TestDemoSystem.h"

namespace {

enum class tType { kU32, kU64, kD64, kSTR };

struct tAttribute {
  uint32_t id;
  tType type;
  bool writable;
};

// Every attribute of the public header, with its value type.
constexpr tAttribute kAttributes[] = {
    {QXHALVEK_ATTR_COMPUTER_NAME, tType::kSTR, false},
    {QXHALVEK_ATTR_OS_NAME, tType::kSTR, false},
    {QXHALVEK_ATTR_CMC_ID_STRING_1, tType::kSTR, false},
    {QXHALVEK_ATTR_CMC_ID_STRING_2, tType::kSTR, false},
    {QXHALVEK_ATTR_CMC_ID_STRING_3, tType::kSTR, false},
    {QXHALVEK_ATTR_RAIL_KIND, tType::kU32, false},
    {QXHALVEK_ATTR_RAIL_NAME, tType::kSTR, false},
    {QXHALVEK_ATTR_PROCESSOR_VOLTAGE, tType::kD64, false},
    {QXHALVEK_ATTR_MODEL, tType::kSTR, false},
    {QXHALVEK_ATTR_DEVICE_TYPE, tType::kU32, false},
    {QXHALVEK_ATTR_PROCESSOR_COUNT, tType::kU32, false},
    {QXHALVEK_ATTR_PROCESSOR_LOAD, tType::kD64, false},
    {QXHALVEK_ATTR_TOTAL_LOAD, tType::kD64, false},
    {QXHALVEK_ATTR_PROCESSOR_CLOCK, tType::kU64, false},
    {QXHALVEK_ATTR_PROCESSOR_NAME, tType::kSTR, false},
    {QXHALVEK_ATTR_PROCESSOR_MANUFACTURER, tType::kSTR, false},
    {QXHALVEK_ATTR_CONTROLLER_TEMPERATURE, tType::kD64, false},
    {QXHALVEK_ATTR_TOTAL_VISIBLE_MEMORY, tType::kU64, false},
    {QXHALVEK_ATTR_FREE_PHYSICAL_MEMORY, tType::kU64, false},
    {QXHALVEK_ATTR_TOTAL_VIRTUAL_MEMORY, tType::kU64, false},
    {QXHALVEK_ATTR_FREE_VIRTUAL_MEMORY, tType::kU64, false},
    {QXHALVEK_ATTR_RAIL_COUNT, tType::kU32, false},
    {QXHALVEK_ATTR_RAIL_VOLTAGE, tType::kD64, false},
    {QXHALVEK_ATTR_RAIL_NOMINAL, tType::kD64, false},
    {QXHALVEK_ATTR_RAIL_UPPER_LIMIT, tType::kD64, false},
    {QXHALVEK_ATTR_RAIL_LOWER_LIMIT, tType::kD64, false},
    {QXHALVEK_ATTR_SENSOR_COUNT, tType::kU32, false},
    {QXHALVEK_ATTR_SENSOR_UPPER_THRESHOLD, tType::kD64, false},
    {QXHALVEK_ATTR_SENSOR_LOWER_THRESHOLD, tType::kD64, false},
    {QXHALVEK_ATTR_SENSOR_TEMPERATURE, tType::kD64, false},
    {QXHALVEK_ATTR_SENSOR_LOCATION, tType::kU32, false},
    {QXHALVEK_ATTR_SENSOR_NAME, tType::kSTR, false},
    {QXHALVEK_ATTR_FAN_COUNT, tType::kU32, false},
    {QXHALVEK_ATTR_FAN_SPEED, tType::kU32, false},
    {QXHALVEK_ATTR_FAN_STATUS, tType::kU32, false},
    {QXHALVEK_ATTR_FAN_SETTING, tType::kU32, true},
    {QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, tType::kU32, true},
    {QXHALVEK_ATTR_FAN_NAME, tType::kSTR, false},
};

constexpr size_t kModelAttribute = 8;
static_assert(kAttributes[kModelAttribute].id == QXHALVEK_ATTR_MODEL, "the model's place in the table");

// Indexes inside every group of the demo system and beyond each of them.
const uint32_t kIndexes[] = {0, 1, 2, 3, 4, 64, 0xFFFFFFFFu};

struct tPart {
  const char* name;
  uint32_t options;
};

// Every part of the demo system, the network chassis with and without the
// option that allows it, and names that no part has.
const tPart kParts[] = {
    {"LOCALHOST", 0},
    {"PXIChassis1", 0},
    {"PXIChassis1", QXHALVEK_OPEN_SKIP_MONITORING_OPTION},
    {"PXIChassis2", 0},
    {"192.168.10.42", QXHALVEK_OPEN_ALLOW_NETWORK},
    {"192.168.10.42", 0},
    {"PXI3Slot9", 0},
    {"PXIChassis3", 0},
    {"NoSuchPart", 0},
    {"10.9.9.9", QXHALVEK_OPEN_ALLOW_NETWORK},
};

constexpr size_t kControllerPart = 0;

// An open option bit that no part gives a meaning to.
constexpr uint32_t kOwnSessionOption = 0x100;

// One answer: the code, and the text of a string reading (numbers drift).
struct tAnswer {
  int32_t code = 0;
  std::string text;
  bool operator==(const tAnswer& other) const { return code == other.code && text == other.text; }
};

tAnswer Get(uint32_t handle, const tAttribute& attribute, uint32_t index) {
  tAnswer answer;
  switch (attribute.type) {
    case tType::kU32: {
      uint32_t value = 0;
      answer.code = QxHalvek_GetIndexedAttributeU32(handle, attribute.id, index, &value);
      break;
    }
    case tType::kU64: {
      uint64_t value = 0;
      answer.code = QxHalvek_GetIndexedAttributeU64(handle, attribute.id, index, &value);
      break;
    }
    case tType::kD64: {
      double value = 0;
      answer.code = QxHalvek_GetIndexedAttributeD64(handle, attribute.id, index, &value);
      break;
    }
    case tType::kSTR: {
      char buffer[512] = {};
      uint32_t size = sizeof buffer;
      answer.code = QxHalvek_GetIndexedAttributeSTR(handle, attribute.id, index, buffer, &size);
      if (answer.code == 0) answer.text = buffer;
      break;
    }
  }
  return answer;
}

// The fan writes: a setting and a setpoint of every fan, in and out of range.
int32_t WriteFan(uint32_t handle, uint32_t index, uint32_t round) {
  const int32_t setting = QxHalvek_SetIndexedAttributeU32(handle, QXHALVEK_ATTR_FAN_SETTING, index, round % 2);
  const int32_t percent =
      QxHalvek_SetIndexedAttributeU32(handle, QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, index, 40 + round % 3 * 30);
  return setting != 0 ? setting : percent;
}

using tReadingKey = std::tuple<size_t, size_t, uint32_t>;  // part, attribute, index

// What one thread gets from every part: the open codes and every reading of
// the parts that open.
struct tReference {
  std::vector<int32_t> openCodes;
  std::map<tReadingKey, tAnswer> readings;
  std::map<std::pair<size_t, uint32_t>, int32_t> fanWrites;  // part, fan
};

// Counts answers that differ from the reference, and keeps the first few.
class tMismatches {
 public:
  void Add(const std::string& what) {
    ++count_;
    std::lock_guard<std::mutex> lock(mutex_);
    if (first_.size() < 20) first_.push_back(what);
  }
  int Count() const { return count_; }
  std::string First() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const std::string& line : first_) all += line + "\n";
    return all;
  }

 private:
  std::atomic<int> count_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> first_;
};

std::string Describe(size_t part, const tAttribute& attribute, uint32_t index, const tAnswer& got,
                     const tAnswer& expected) {
  std::ostringstream text;
  text << kParts[part].name << "/" << kParts[part].options << " attribute 0x" << std::hex << attribute.id << std::dec
       << "[" << index << "]: " << got.code << " \"" << got.text << "\", expected " << expected.code << " \""
       << expected.text << "\"";
  return text.str();
}

class ApiStress : public testing::Test {
 protected:
  void SetUp() override { BuildReference(); }

  void BuildReference() {
    for (size_t part = 0; part < std::size(kParts); ++part) {
      uint32_t handle = 0;
      const int32_t code = QxHalvek_OpenSession_Advanced(kParts[part].name, kParts[part].options, &handle);
      reference_.openCodes.push_back(code);
      if (code != 0) continue;
      for (size_t attribute = 0; attribute < std::size(kAttributes); ++attribute) {
        for (uint32_t index : kIndexes) {
          reference_.readings[{part, attribute, index}] = Get(handle, kAttributes[attribute], index);
        }
      }
      for (uint32_t fan : kIndexes) reference_.fanWrites[{part, fan}] = WriteFan(handle, fan, 0);
      EXPECT_EQ(QxHalvek_CloseSession(handle), 0);
    }
  }

  // Reads every attribute of the session of part; a session that another
  // thread may close may also answer "unknown session".
  void ReadAll(uint32_t handle, size_t part, bool mayBeClosed) {
    for (size_t attribute = 0; attribute < std::size(kAttributes); ++attribute) {
      for (uint32_t index : kIndexes) {
        const tAnswer got = Get(handle, kAttributes[attribute], index);
        const tAnswer& expected = reference_.readings[{part, attribute, index}];
        if (got == expected || (mayBeClosed && got.code == QXHALVEK_ERROR_UNKNOWN_SESSION)) continue;
        if (WithoutComOnThisThread(part, got)) continue;
        mismatches_.Add(Describe(part, kAttributes[attribute], index, got, expected));
      }
    }
  }

  // The reading of another part or "unknown session": what a handle that
  // another thread closed, and that a later open may have taken again, can
  // answer.
  void ReadStale(uint32_t handle) {
    for (size_t attribute = 0; attribute < std::size(kAttributes); ++attribute) {
      for (uint32_t index : kIndexes) {
        const tAnswer got = Get(handle, kAttributes[attribute], index);
        if (got.code == QXHALVEK_ERROR_UNKNOWN_SESSION || AnyPartAnswers(attribute, index, got)) continue;
        if (WithoutComOnThisThread(kControllerPart, got)) continue;
        mismatches_.Add(Describe(0, kAttributes[attribute], index, got, tAnswer{}) + " (any part)");
      }
    }
  }

  bool AnyPartAnswers(size_t attribute, uint32_t index, const tAnswer& got) {
    for (size_t part = 0; part < std::size(kParts); ++part) {
      const auto found = reference_.readings.find({part, attribute, index});
      if (found != reference_.readings.end() && found->second == got) return true;
    }
    return false;
  }

  // On Windows the controller reads the operating system's data through COM,
  // which is set up on the thread that opened the controller's device first;
  // a reading on any other thread is refused with -25014. Which thread that
  // was depends on the race, so either answer is right there.
  static bool WithoutComOnThisThread(size_t part, const tAnswer& got) {
#ifdef _WIN32
    return part == kControllerPart && got.code == QXHALVEK_ERROR_WMI_LOCATOR_FAILED;
#else
    (void)part;
    (void)got;
    return false;
#endif
  }

  void ExpectCode(int32_t got, int32_t expected, const std::string& what) {
    if (got != expected) mismatches_.Add(what + ": " + std::to_string(got) + ", expected " + std::to_string(expected));
  }

  size_t PartIndex(const char* name, uint32_t options) const {
    for (size_t part = 0; part < std::size(kParts); ++part) {
      if (std::string(kParts[part].name) == name && kParts[part].options == options) return part;
    }
    ADD_FAILURE() << "no part " << name;
    return 0;
  }

  qxtest::DemoSystem demo_;
  tReference reference_;
  tMismatches mismatches_;
};

// The rounds of each thread; QXHALVEK_STRESS_ROUNDS may ask for more.
int Rounds() {
  const char* asked = std::getenv("QXHALVEK_STRESS_ROUNDS");
  const int rounds = asked != nullptr ? std::atoi(asked) : 0;
  return rounds > 0 ? rounds : 6;
}

TEST_F(ApiStress, SixteenThreadsGetTheAnswersOfOne) {
  const size_t chassis1 = PartIndex("PXIChassis1", 0);
  const size_t chassis1Skipping = PartIndex("PXIChassis1", QXHALVEK_OPEN_SKIP_MONITORING_OPTION);
  const size_t fanParts[] = {chassis1, PartIndex("PXIChassis2", 0),
                             PartIndex("192.168.10.42", QXHALVEK_OPEN_ALLOW_NETWORK)};
  ASSERT_EQ(reference_.openCodes[chassis1], 0);
  ASSERT_EQ(reference_.openCodes[chassis1Skipping], 0);

  // One held session of every part that opens.
  std::vector<uint32_t> held(std::size(kParts), 0);
  for (size_t part = 0; part < std::size(kParts); ++part) {
    if (reference_.openCodes[part] != 0) continue;
    ASSERT_EQ(QxHalvek_OpenSession_Advanced(kParts[part].name, kParts[part].options, &held[part]), 0);
  }

  const int rounds = Rounds();
  // The session that the closer opens and closes while two threads read it.
  std::atomic<uint32_t> victim{0};
  std::atomic<int> victimReads{0};
  std::atomic<bool> closerDone{false};

  std::vector<std::function<void()>> roles;
  for (int reader = 0; reader < 4; ++reader) {
    roles.push_back([&] {
      for (int round = 0; round < rounds; ++round) {
        for (size_t part = 0; part < std::size(kParts); ++part) {
          if (held[part] != 0) ReadAll(held[part], part, false);
        }
      }
    });
  }
  for (int opener = 0; opener < 2; ++opener) {
    roles.push_back([&] {
      for (int round = 0; round < rounds; ++round) {
        for (size_t part = 0; part < std::size(kParts); ++part) {
          uint32_t handle = 0;
          const int32_t code = QxHalvek_OpenSession_Advanced(kParts[part].name, kParts[part].options, &handle);
          ExpectCode(code, reference_.openCodes[part], std::string("open ") + kParts[part].name);
          if (code != 0) continue;
          ReadAll(handle, part, false);
          ExpectCode(QxHalvek_CloseSession(handle), 0, "close");
        }
      }
    });
  }
  for (int reader = 0; reader < 2; ++reader) {
    roles.push_back([&] {
      while (!closerDone) {
        const uint32_t handle = victim;
        if (handle != 0) ReadStale(handle);
        ++victimReads;
        std::this_thread::yield();
      }
    });
  }
  // The closer: sessions of their own (an option bit without meaning keeps
  // them apart from every other thread's), each closed while two threads
  // read it and then closed again. A session opened after the victim holds a
  // larger handle meanwhile, so no open can take the victim's handle before
  // the second close.
  roles.push_back([&] {
    for (int round = 0; round < rounds; ++round) {
      for (size_t part = 0; part < std::size(kParts); ++part) {
        if (reference_.openCodes[part] != 0) continue;
        const uint32_t options = kParts[part].options | kOwnSessionOption;
        uint32_t handle = 0;
        uint32_t later = 0;
        ExpectCode(QxHalvek_OpenSession_Advanced(kParts[part].name, options, &handle), 0, "victim open");
        ExpectCode(QxHalvek_OpenSession_Advanced("LOCALHOST", kOwnSessionOption, &later), 0, "later open");
        const int readsBefore = victimReads;
        victim = handle;
        while (victimReads < readsBefore + 2) std::this_thread::yield();
        ExpectCode(QxHalvek_CloseSession(handle), 0, "victim close");
        ExpectCode(QxHalvek_CloseSession(handle), 0, "second close");  // a close always succeeds
        uint32_t count = 0;
        ExpectCode(QxHalvek_GetAttributeU32(handle, QXHALVEK_ATTR_FAN_COUNT, &count), QXHALVEK_ERROR_UNKNOWN_SESSION,
                   "read after the second close");
        ExpectCode(QxHalvek_CloseSession(later), 0, "later close");
      }
    }
    closerDone = true;
  });
  for (size_t writer = 0; writer < 2; ++writer) {
    roles.push_back([&] {
      for (int round = 0; round < rounds * 20; ++round) {
        for (size_t part : fanParts) {
          for (uint32_t fan : kIndexes) {
            ExpectCode(WriteFan(held[part], fan, static_cast<uint32_t>(round)), reference_.fanWrites[{part, fan}],
                       std::string("fan write ") + kParts[part].name);
          }
        }
      }
    });
  }
  // Readers of a held chassis session while others open and close another
  // session of the same chassis, with other options.
  for (int reader = 0; reader < 2; ++reader) {
    roles.push_back([&] {
      const tAnswer& model = reference_.readings[{chassis1, kModelAttribute, 0}];
      for (int round = 0; round < rounds * 200; ++round) {
        const tAnswer got = Get(held[chassis1], kAttributes[kModelAttribute], 0);
        if (!(got == model)) mismatches_.Add(Describe(chassis1, kAttributes[kModelAttribute], 0, got, model));
      }
    });
  }
  for (int churner = 0; churner < 2; ++churner) {
    roles.push_back([&] {
      for (int round = 0; round < rounds * 20; ++round) {
        uint32_t handle = 0;
        ExpectCode(QxHalvek_OpenSession_Advanced("PXIChassis1", QXHALVEK_OPEN_SKIP_MONITORING_OPTION, &handle), 0,
                   "churn open");
        ExpectCode(QxHalvek_CloseSession(handle), 0, "churn close");
      }
    });
  }
  roles.push_back([&] {  // calls that must be refused, whatever the others do
    for (int round = 0; round < rounds * 20; ++round) {
      uint32_t handle = 0;
      ExpectCode(QxHalvek_CloseSession(0), 0, "close of 0");
      ExpectCode(QxHalvek_CloseSession(0xFFFFFFFFu), 0, "close of an unknown handle");
      uint32_t count = 0;
      ExpectCode(QxHalvek_GetAttributeU32(0, QXHALVEK_ATTR_FAN_COUNT, &count), QXHALVEK_ERROR_UNKNOWN_SESSION,
                 "read of session 0");
      ExpectCode(QxHalvek_OpenSession(nullptr, &handle), QXHALVEK_ERROR_INVALID_ARGUMENT, "open of null");
      ExpectCode(QxHalvek_OpenSession("PXIChassis2", nullptr), QXHALVEK_ERROR_INVALID_ARGUMENT, "open into null");
      ExpectCode(QxHalvek_GetAttributeU32(held[chassis1], QXHALVEK_ATTR_FAN_COUNT, nullptr),
                 QXHALVEK_ERROR_INVALID_ARGUMENT, "read into null");
      char version[64];
      uint32_t size = sizeof version;
      ExpectCode(QxHalvek_GetAttributeSTR(0, QXHALVEK_ATTR_LIBRARY_VERSION, version, &size), 0, "version");
    }
  });
  ASSERT_EQ(roles.size(), 16u);

  std::vector<std::thread> threads;
  for (const std::function<void()>& role : roles) threads.emplace_back(role);
  for (std::thread& thread : threads) thread.join();

  for (uint32_t handle : held) {
    if (handle != 0) {
      EXPECT_EQ(QxHalvek_CloseSession(handle), 0);
    }
  }
  EXPECT_EQ(mismatches_.Count(), 0) << mismatches_.First();
  // Everything closed: a fresh open starts again from the first handle.
  uint32_t handle = 0;
  EXPECT_EQ(QxHalvek_OpenSession("PXIChassis1", &handle), 0);
  EXPECT_EQ(handle, 1u);
  EXPECT_EQ(QxHalvek_CloseSession(handle), 0);
}

}  // namespace
