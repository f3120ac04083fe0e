// The simulator core: reading the system model, its numbers and readings.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "sim/common/SimModel.h"
#include "tests/support/TestEnvironment.h"

namespace qxsim {
namespace {

uint64_t Marker(const tModel& model) {
  const tJson* marker = Member(model.root, "marker");
  uint64_t value = 0;
  return marker != nullptr && ToU64(*marker, value) ? value : 0;
}

TEST(SimModel, FollowsTheFileAsItsNameAndContentChange) {
  qxtest::TemporaryFolder folder;
  const std::string path = folder.File("model.json");
  qxtest::WriteTextFile(path, R"({"marker": 1})");
  qxtest::SetEnvironment("QXSIM_SYSTEM", path);
  const auto first = CurrentModel();
  EXPECT_TRUE(first->valid);
  EXPECT_EQ(Marker(*first), 1u);
  EXPECT_EQ(CurrentModel(), first) << "an unchanged file is not read again";

  qxtest::WriteTextFile(path, R"({"marker": 22})");  // another size
  const auto second = CurrentModel();
  EXPECT_EQ(Marker(*second), 22u);
  EXPECT_NE(second->generation, first->generation);
  EXPECT_EQ(Marker(*first), 1u) << "a snapshot held by a caller stays as it was";

  const std::string other = folder.File("other.json");
  qxtest::WriteTextFile(other, R"({"marker": 3})");
  qxtest::SetEnvironment("QXSIM_SYSTEM", other);
  EXPECT_EQ(Marker(*CurrentModel()), 3u);
}

// A model that has stood still for a while is not looked at on every call,
// but a change of its file is still seen soon, and another file at once.
TEST(SimModel, AModelThatStoodStillStillFollowsItsFile) {
  qxtest::TemporaryFolder folder;
  const std::string path = folder.File("model.json");
  qxtest::WriteTextFile(path, R"({"marker": 1})");
  qxtest::SetEnvironment("QXSIM_SYSTEM", path);
  EXPECT_EQ(Marker(*CurrentModel()), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(Marker(*CurrentModel()), 1u);

  qxtest::WriteTextFile(path, R"({"marker": 22})");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Marker(*CurrentModel()) != 22u && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(Marker(*CurrentModel()), 22u);

  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const std::string other = folder.File("other.json");
  qxtest::WriteTextFile(other, R"({"marker": 3})");
  qxtest::SetEnvironment("QXSIM_SYSTEM", other);
  EXPECT_EQ(Marker(*CurrentModel()), 3u);
}

// Anything that is not a JSON object is an empty system, and a good file
// afterwards is read again.
class UnusableModel : public testing::TestWithParam<const char*> {};

TEST_P(UnusableModel, IsAnEmptySystemUntilTheFileIsGoodAgain) {
  qxtest::TemporaryFolder folder;
  const std::string path = folder.File("model.json");
  const std::string content = GetParam();
  if (content != "<missing>") qxtest::WriteTextFile(path, content);
  qxtest::SetEnvironment("QXSIM_SYSTEM", path);
  const auto model = CurrentModel();
  EXPECT_FALSE(model->valid);
  EXPECT_TRUE(model->root.is_object());
  EXPECT_TRUE(model->root.empty());
  EXPECT_EQ(Section(*model, kSectionComponents), nullptr);

  qxtest::WriteTextFile(path, R"({"marker": 7, "components": []})");
  EXPECT_EQ(Marker(*CurrentModel()), 7u);
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableModel,
                         testing::Values("<missing>", "", "{\"components\": [", "[1, 2]", "42", "\xff\xfe{}"));

TEST(SimModel, AnUnsetVariableIsAnEmptySystem) {
  qxtest::SetEnvironment("QXSIM_SYSTEM", "");
  const auto model = CurrentModel();
  EXPECT_FALSE(model->valid);
  EXPECT_TRUE(model->path.empty());
}

// The fixture's path is the build machine's Unix path; under Wine it is found
// on drive Z:.
TEST(SimModel, AUnixPathNamesTheFileOnEverySystem) {
  qxtest::SetEnvironment("QXSIM_SYSTEM", qxtest::FixturePath("simulator/marker.json"));
  const auto model = CurrentModel();
  EXPECT_TRUE(model->valid) << model->path;
  EXPECT_EQ(Marker(*model), 5150u);
}

TEST(SimModel, CommentsAreAllowed) {
  qxtest::SimulatedSystem system("{\n  // a comment\n  \"marker\": 9 /* and another */\n}");
  EXPECT_EQ(Marker(*CurrentModel()), 9u);
}

TEST(SimModel, ManyThreadsReadWhileTheFileChangesAndEachSeesOneWholeModel) {
  qxtest::TemporaryFolder folder;
  const std::string path = folder.File("model.json");
  qxtest::WriteTextFile(path, R"({"marker": 1})");
  qxtest::SetEnvironment("QXSIM_SYSTEM", path);
  std::atomic<bool> done{false};
  // The first snapshot each reader found wrong, reported after they end.
  std::vector<std::string> badSnapshots(4);
  std::vector<std::thread> readers;
  for (size_t thread = 0; thread < badSnapshots.size(); ++thread) {
    readers.emplace_back([&, thread] {
      while (!done.load()) {
        const auto model = CurrentModel();
        const uint64_t marker = Marker(*model);
        // A reader may catch the file half written (an empty system), never a mix.
        if (marker == 1 || marker == 22 || (marker == 0 && !model->valid)) continue;
        badSnapshots[thread] = "marker " + std::to_string(marker) + " in " + model->root.dump();
        return;
      }
    });
  }
  for (int change = 0; change < 200; ++change) {
    qxtest::WriteTextFile(path, change % 2 == 0 ? R"({"marker": 22})" : R"({"marker": 1})");
  }
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(badSnapshots, std::vector<std::string>(badSnapshots.size())) << "each reader's first wrong snapshot";
}

// Numbers in the model are JSON numbers or texts in decimal or with "0x".
enum class tWidth { kU32, kI32, kU64 };

// What a conversion gave: the number in decimal, or nothing when it refused
// the value and left its output as it was.
using tConverted = std::optional<std::string>;
const tConverted kRefused = std::nullopt;

template <typename tNumber>
tConverted Converted(bool (*convert)(const tJson&, tNumber&), const tJson& value) {
  constexpr tNumber kUntouched = 99;
  tNumber out = kUntouched;
  if (convert(value, out)) return std::to_string(out);
  if (out != kUntouched) return "refused, but the output became " + std::to_string(out);
  return kRefused;
}

tConverted Converted(const tJson& value, tWidth width) {
  switch (width) {
    case tWidth::kU32: return Converted<uint32_t>(ToU32, value);
    case tWidth::kI32: return Converted<int32_t>(ToI32, value);
    case tWidth::kU64: return Converted<uint64_t>(ToU64, value);
  }
  return kRefused;
}

template <typename tNumber>
tConverted Accepted(tNumber number) {
  return std::to_string(number);
}

struct tNumberCase {
  const char* name;
  tJson value;
  tWidth width;
  tConverted expected;
};

void PrintTo(const tNumberCase& item, std::ostream* out) { *out << item.value.dump(); }

class SimNumbers : public testing::TestWithParam<tNumberCase> {};

TEST_P(SimNumbers, AreConvertedOrRefusedLeavingTheOutput) {
  EXPECT_EQ(Converted(GetParam().value, GetParam().width), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SimNumbers,
    testing::Values(
        tNumberCase{"HexadecimalText", tJson("0x20100217"), tWidth::kU32, Accepted(0x20100217u)},
        tNumberCase{"JsonNumber", tJson(257), tWidth::kU32, Accepted(257u)},
        tNumberCase{"LargestU32AsText", tJson("4294967295"), tWidth::kU32, Accepted(4294967295u)},
        tNumberCase{"NegativeText", tJson("-313116"), tWidth::kI32, Accepted(-313116)},
        tNumberCase{"SmallestI32AsHexadecimal", tJson("-0x80000000"), tWidth::kI32, Accepted(INT32_MIN)},
        tNumberCase{"LargestU64AsHexadecimal", tJson("0xFFFFFFFFFFFFFFFF"), tWidth::kU64, Accepted(UINT64_MAX)},
        tNumberCase{"AboveU32", tJson("4294967296"), tWidth::kU32, kRefused},
        tNumberCase{"NegativeForU32", tJson(-1), tWidth::kU32, kRefused},
        tNumberCase{"PrefixWithoutDigits", tJson("0x"), tWidth::kU32, kRefused},
        tNumberCase{"TrailingLetter", tJson("12a"), tWidth::kU32, kRefused},
        tNumberCase{"Fraction", tJson(1.5), tWidth::kU32, kRefused},
        tNumberCase{"Null", tJson(nullptr), tWidth::kU32, kRefused},
        tNumberCase{"AboveU64", tJson("0x1FFFFFFFFFFFFFFFF"), tWidth::kU32, kRefused},
        tNumberCase{"EmptyText", tJson(""), tWidth::kU32, kRefused},
        tNumberCase{"BelowI32", tJson("-0x80000001"), tWidth::kI32, kRefused},
        tNumberCase{"AboveI32", tJson(2147483648LL), tWidth::kI32, kRefused}),
    [](const testing::TestParamInfo<tNumberCase>& param) { return std::string(param.param.name); });

TEST(SimNumbers, NumberedMembersMatchWhateverWayTheKeyIsWritten) {
  const tJson object = tJson::parse(R"({"257": "a", "0x112": "b", "name": "c"})");
  ASSERT_NE(NumberedMember(object, 257), nullptr);
  EXPECT_EQ(*NumberedMember(object, 257), "a");
  ASSERT_NE(NumberedMember(object, 274), nullptr);
  EXPECT_EQ(*NumberedMember(object, 274), "b");
  EXPECT_EQ(NumberedMember(object, 0), nullptr);
}

TEST(SimReadings, APlainNumberIsItself) {
  double value = 0.0;
  EXPECT_TRUE(ToReading(tJson(12.05), value));
  EXPECT_DOUBLE_EQ(value, 12.05);
  EXPECT_FALSE(ToReading(tJson("12.05"), value));
  EXPECT_FALSE(ToReading(tJson::parse(R"({"error": -1})"), value));
  EXPECT_FALSE(ToReading(tJson::parse(R"({"base": 1, "unknown": 2})"), value));
}

TEST(SimReadings, DriftIsASineOfTheGivenAmplitudeAndPeriod) {
  const tJson drift = tJson::parse(R"({"base": 40, "drift": 2.5, "period": 120})");
  EXPECT_NEAR(ReadingAt(drift, 1200.0), 40.0, 1e-9);
  EXPECT_NEAR(ReadingAt(drift, 1230.0), 42.5, 1e-9);  // a quarter period on
  EXPECT_NEAR(ReadingAt(drift, 1290.0), 37.5, 1e-9);
}

TEST(SimReadings, NoiseIsBoundedFixedWithinASecondAndFollowsItsSeed) {
  const tJson noisy = tJson::parse(R"({"base": 10, "noise": 0.5, "seed": 7})");
  const tJson otherSeed = tJson::parse(R"({"base": 10, "noise": 0.5, "seed": 8})");
  EXPECT_EQ(ReadingAt(noisy, 5000.1), ReadingAt(noisy, 5000.9));
  int differentFromOtherSeed = 0;
  int changesBetweenSeconds = 0;
  for (int second = 0; second < 100; ++second) {
    SCOPED_TRACE("second " + std::to_string(second));
    const double value = ReadingAt(noisy, 5000.0 + second);
    EXPECT_GE(value, 9.5);
    EXPECT_LT(value, 10.5);
    if (value != ReadingAt(otherSeed, 5000.0 + second)) ++differentFromOtherSeed;
    if (value != ReadingAt(noisy, 5001.0 + second)) ++changesBetweenSeconds;
  }
  EXPECT_GT(differentFromOtherSeed, 90);
  EXPECT_GT(changesBetweenSeconds, 90);
}

TEST(SimText, CopiesOnlyWhenTheTextAndItsTerminatorFit) {
  char buffer[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(CopyTextOut("hello!", buffer, sizeof buffer), 7u);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(CopyTextOut("hello", buffer, sizeof buffer), 6u);
  EXPECT_STREQ(buffer, "hello");
}

}  // namespace
}  // namespace qxsim
