// halvekmon writes characters beyond ASCII ("°C", "→", names from the
// hardware) only under a UTF-8 locale. Its tests run it under one, whatever
// locale the machine running them has; a test of the other case says so
// itself.
#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

namespace qxtest {
namespace {

class tUtf8Locale : public ::testing::Environment {
 public:
  void SetUp() override { SetEnvironment("LC_ALL", "C.UTF-8"); }
};

const ::testing::Environment* const kUtf8Locale = ::testing::AddGlobalTestEnvironment(new tUtf8Locale);

}  // namespace
}  // namespace qxtest
