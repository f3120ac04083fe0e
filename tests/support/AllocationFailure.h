// Running out of memory on demand: from a point the test sets, the N-th
// allocation of the process fails, and only that one (the tests that use it
// run no other threads meanwhile). Counted are every
// operator new and delete form that the library uses and malloc, calloc and
// realloc of the code linked into the program (the library's code and the
// test's); a program gets them by linking qxhalvek_allocation_failure.
#pragma once

#include <cstdint>

namespace qxtest {

// The nth allocation from now (1: the next one) fails.
void FailNthAllocation(uint64_t nth);

// Stops counting; true when the allocation to fail was reached.
bool StopFailingAllocations();

// Runs step with the nth allocation failing; true when that allocation was
// reached before step returned.
template <typename tStep>
bool WithNthAllocationFailing(uint64_t nth, tStep step) {
  FailNthAllocation(nth);
  step();
  return StopFailingAllocations();
}

}  // namespace qxtest
