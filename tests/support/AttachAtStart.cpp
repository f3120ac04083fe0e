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
