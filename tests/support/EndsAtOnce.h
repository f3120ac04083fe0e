// A call that must end at once, such as a file open that must never wait: it
// runs on a thread of its own, and when it has not ended after a generous
// bound the test program stops with a failure, since nothing can end a
// thread that waits inside the system.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace qxtest {

template <typename tCall>
void ExpectEndsAtOnce(const char* what, tCall call) {
  std::promise<void> ended;
  std::future<void> waited = ended.get_future();
  std::thread thread([&] {
    call();
    ended.set_value();
  });
  if (waited.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    std::fprintf(stderr, "FAILED: %s did not end\n", what);
    std::fflush(stderr);
    std::_Exit(1);
  }
  thread.join();
}

}  // namespace qxtest
