// Fault injection: which calls a rule picks, and when it fires.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sim/common/SimFaults.h"

namespace qxsim {
namespace {

// Each model gets a generation of its own, as a freshly loaded file would.
tModel ModelWithFaults(const std::string& faults) {
  static uint64_t generation = 1000000;
  tModel model;
  model.root = tJson::parse("{\"faults\": " + faults + "}");
  model.generation = ++generation;
  model.valid = true;
  return model;
}

// The results of calls of "Entry" with the given attribute numbers (0 when
// no rule fires).
std::vector<int32_t> Results(const tModel& model, const std::vector<uint32_t>& attributes) {
  std::vector<int32_t> results;
  for (uint32_t attribute : attributes) {
    const auto fault = InjectedFault(model, tCall("Entry").With("attribute", attribute).With("address", "Ab.C"));
    results.push_back(fault ? fault->result : 0);
  }
  return results;
}

struct tRuleCase {
  const char* name;
  const char* faults;
  std::vector<uint32_t> attributes;
  std::vector<int32_t> expected;
};

void PrintTo(const tRuleCase& rule, std::ostream* out) { *out << rule.faults; }

class FaultRule : public testing::TestWithParam<tRuleCase> {};

TEST_P(FaultRule, FiresOnTheExpectedCalls) {
  const tModel model = ModelWithFaults(GetParam().faults);
  EXPECT_EQ(Results(model, GetParam().attributes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FaultRule,
    testing::Values(
        tRuleCase{"Always", R"({"Entry": [{"result": -5}]})", {1, 2, 3}, {-5, -5, -5}},
        tRuleCase{"AfterAndTimes", R"({"Entry": [{"result": -5, "after": 2, "times": 2}]})", {1, 1, 1, 1, 1, 1},
                  {0, 0, -5, -5, 0, 0}},
        tRuleCase{"TimesZeroNeverFires", R"({"Entry": [{"result": -5, "times": 0}]})", {1, 1}, {0, 0}},
        tRuleCase{"AfterWithoutTimesLastsForever", R"({"Entry": [{"result": -5, "after": 1}]})", {1, 1, 1},
                  {0, -5, -5}},
        tRuleCase{"FilterCountsOnlyMatchingCalls",
                  R"({"Entry": [{"result": -5, "attribute": 257, "after": 1, "times": 1}]})", {257, 256, 257, 257},
                  {0, 0, -5, 0}},
        tRuleCase{"HexadecimalFilter", R"({"Entry": [{"result": -5, "attribute": "0x101"}]})", {256, 257}, {0, -5}},
        tRuleCase{"ListFilterIsAnyOf", R"({"Entry": [{"result": -5, "attribute": [256, "0x112"]}]})", {256, 257, 274},
                  {-5, 0, -5}},
        tRuleCase{"TextFilterIgnoresCase", R"({"Entry": [{"result": -5, "address": "aB.c"}]})", {1}, {-5}},
        tRuleCase{"OtherTextNeverMatches", R"({"Entry": [{"result": -5, "address": "x"}]})", {1}, {0}},
        tRuleCase{"AParameterTheCallLacksNeverMatches", R"({"Entry": [{"result": -5, "handle": 1}]})", {1}, {0}},
        tRuleCase{"TheFirstRuleThatFiresDecides",
                  R"({"Entry": [{"result": -1, "after": 1, "times": 1}, {"result": -2}]})", {1, 1, 1}, {-2, -1, -2}},
        tRuleCase{"ASingleRuleWithoutAList", R"({"Entry": {"result": -5, "times": 1}})", {1, 1}, {-5, 0}},
        tRuleCase{"ARuleWithoutResultIsIgnored", R"({"Entry": [{"after": 0}]})", {1}, {0}},
        tRuleCase{"ADelayAloneAnswersNormally", R"({"Entry": [{"delayMs": 1, "attribute": 2}]})", {1, 2, 2}, {0, 0, 0}},
        tRuleCase{"ADelayedFailure", R"({"Entry": [{"delayMs": 1, "result": -5, "times": 1}]})", {1, 1}, {-5, 0}},
        tRuleCase{"ADelayThatFiresFirstDecidesAndTheCallAnswers",
                  R"({"Entry": [{"delayMs": 1, "times": 1}, {"result": -2}]})", {1, 1}, {0, -2}},
        tRuleCase{"AResultGivenAsText", R"({"Entry": [{"result": "-313032"}]})", {1}, {-313032}},
        tRuleCase{"OtherEntryPointsAreUntouched", R"({"Other": [{"result": -5}]})", {1}, {0}}),
    [](const testing::TestParamInfo<tRuleCase>& rule) { return std::string(rule.param.name); });

TEST(FaultInjection, CountersStartAgainWithAnotherModel) {
  const char* faults = R"({"Entry": [{"result": -5, "times": 1}]})";
  const tModel first = ModelWithFaults(faults);
  EXPECT_EQ(Results(first, {1, 1}), (std::vector<int32_t>{-5, 0}));
  const tModel second = ModelWithFaults(faults);
  EXPECT_EQ(Results(second, {1, 1}), (std::vector<int32_t>{-5, 0}));
}

TEST(FaultInjection, TheRulesStatusComesWithTheFault) {
  const tModel model = ModelWithFaults(R"({"Entry": [{"result": -7, "status": {"code": 0, "file": "f.c"}}]})");
  const auto fault = InjectedFault(model, tCall("Entry"));
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->result, -7);
  EXPECT_EQ(fault->status, tJson::parse(R"({"code": 0, "file": "f.c"})"));
  const tModel plain = ModelWithFaults(R"({"Entry": [{"result": -7}]})");
  EXPECT_TRUE(InjectedFault(plain, tCall("Entry"))->status.is_null());
}

TEST(FaultInjection, EveryCallIsCountedWhetherARuleFiresOrNot) {
  const tModel model = ModelWithFaults(R"({"Counted": [{"result": -5, "times": 1}]})");
  const uint64_t before = CallCount("Counted");
  for (int call = 0; call < 3; ++call) InjectedFault(model, tCall("Counted"));
  EXPECT_EQ(CallCount("Counted"), before + 3);
  EXPECT_EQ(CallCount("NeverCalled"), 0u);
}

}  // namespace
}  // namespace qxsim
