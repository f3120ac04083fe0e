#include "tests/support/AllocationFailure.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The program is linked with --wrap for these three, so that every call of
// them in its own objects comes here, and __real_* is the C library's.
extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
}

namespace qxtest {
namespace {

// Process-wide atomics: thread-local storage may itself allocate (MinGW
// emulates it), which would come back here.
std::atomic<uint64_t> gAllocationsToGo{0};  // 0: not counting
std::atomic<bool> gFailureReached{false};

bool ThisAllocationFails() {
  uint64_t toGo = gAllocationsToGo.load(std::memory_order_relaxed);
  while (toGo != 0 && !gAllocationsToGo.compare_exchange_weak(toGo, toGo - 1, std::memory_order_relaxed)) {
  }
  if (toGo != 1) return false;
  gFailureReached = true;
  return true;
}

void* Allocate(size_t size) { return ThisAllocationFails() ? nullptr : __real_malloc(size == 0 ? 1 : size); }

}  // namespace

void FailNthAllocation(uint64_t nth) {
  gFailureReached = false;
  gAllocationsToGo = nth;
}

bool StopFailingAllocations() {
  gAllocationsToGo = 0;
  return gFailureReached;
}

}  // namespace qxtest

extern "C" {
void* __wrap_malloc(size_t size) { return qxtest::ThisAllocationFails() ? nullptr : __real_malloc(size); }
void* __wrap_calloc(size_t count, size_t size) {
  return qxtest::ThisAllocationFails() ? nullptr : __real_calloc(count, size);
}
void* __wrap_realloc(void* block, size_t size) {
  return qxtest::ThisAllocationFails() ? nullptr : __real_realloc(block, size);
}
}

void* operator new(size_t size) {
  void* block = qxtest::Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return qxtest::Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return qxtest::Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
