// The describe functions of every device type while no allocation succeeds:
// each one answers through its status record, none throws to its caller.
// The program replaces the global allocator, so it stands alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <list>
#include <new>
#include <string>

#include "source/ConfiguredComponents.h"
#include "source/iDevice.h"
#include "tests/chassis/ChassisModels.h"
#include "tests/chassis/ChassisTestSystem.h"

namespace {
std::atomic<bool> gAllocationsFail{false};

void* Allocate(std::size_t size) {
  if (gAllocationsFail.load()) throw std::bad_alloc();
  void* memory = std::malloc(size != 0 ? size : 1);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

// Every allocation in its scope fails.
class tOutOfMemory {
 public:
  tOutOfMemory() { gAllocationsFail = true; }
  ~tOutOfMemory() { gAllocationsFail = false; }
  tOutOfMemory(const tOutOfMemory&) = delete;
  tOutOfMemory& operator=(const tOutOfMemory&) = delete;
};
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace chassistest {
namespace {

using nQXHALVEK100::tDeviceTypeRegistration;

TEST(DescribeWithoutMemory, EveryDeviceTypeAnswersThroughItsStatusForEveryCategory) {
  tChassisSystem system(CypressDescriptions(), CypressModel());
  uint32_t handle = 0;
  ASSERT_EQ(Open("PXIChassis1", 0, &handle), 0) << "a session keeps the configuration library loaded";
  // Names longer than any text kept inside a string object.
  const std::string otherCategory = "Halvek Pxi(e) Controller of another kind";
  for (const char* category : {nQXHALVEK100::kChassisCategory, otherCategory.c_str(), static_cast<const char*>(nullptr)}) {
    for (tDeviceTypeRegistration* type = nQXHALVEK100::FirstRegistration(); type != nullptr; type = type->next) {
      SCOPED_TRACE("type " + std::to_string(type->priority) + ", category " +
                   (category != nullptr ? category : "(none)"));
      std::list<std::string> names;
      nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
      bool threw = false;
      {
        tOutOfMemory outOfMemory;
        try {
          type->describe(category, names, status);
        } catch (...) {
          threw = true;
        }
      }
      EXPECT_FALSE(threw);
      EXPECT_LE(status.code, 0);
      EXPECT_TRUE(names.empty());
    }
  }
}

}  // namespace
}  // namespace chassistest
