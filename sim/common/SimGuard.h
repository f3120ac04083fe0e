// Nothing a stand-in does may throw across its C boundary: every entry point
// runs its body through Guarded, which turns any exception into a code.
#pragma once

#include <cstdint>

#include "sim/common/SimCodes.h"

namespace qxsim {

template <typename tBody>
int32_t Guarded(tBody&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return kInternalError;
  }
}

}  // namespace qxsim
