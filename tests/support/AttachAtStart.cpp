// Programs that link the library's code directly do at start and exit what
// the library's entry point does at attach and detach.
#include <cstdio>
#include <cstdlib>

#include "source/LibraryLifetime.h"

namespace {
struct tAttachment {
  tAttachment() {
    if (!nQXHALVEK100::AttachProcess()) {
      std::fputs("library attach failed\n", stderr);
      std::abort();
    }
  }
  ~tAttachment() { nQXHALVEK100::DetachProcess(); }
} gAttachment;
}  // namespace

// Under AddressSanitizer and ThreadSanitizer an allocation too large to be served returns null,
// as it does in a normal build, so that out-of-memory paths can be tested
// whatever options the run was started with.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
#endif
