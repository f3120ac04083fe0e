// A second process for the simulator's tests: writes one attribute of a
// simulated chassis management controller at a run of indexes, through the
// controller library stand-in, as a monitor setting its fans would.
//   fan_writer ADDRESS ATTRIBUTE FIRST COUNT START_FILE
// Each index i gets the value 1000 + i. The writes begin once START_FILE
// exists (at most a minute later), so that several writers run at once.
// Exit status 0 when every write succeeded, 1 otherwise.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "qxkavo/quarks/library.h"

namespace {
namespace kavo = nQXHALVEK100::nQXKAVO000;

using tOpenSession = int32_t (*)(const char*, uint64_t*);
using tSetAttributeU32 = int32_t (*)(uint64_t, uint32_t, uint32_t, uint32_t);

bool WaitForStart(const std::string& startFile) {
  const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!std::filesystem::exists(startFile)) {
    if (std::chrono::steady_clock::now() > bound) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: fan_writer ADDRESS ATTRIBUTE FIRST COUNT START_FILE\n");
    return 2;
  }
  const uint32_t attribute = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0));
  const uint32_t first = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0));
  const uint32_t count = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 0));

  nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
  kavo::tLibrary library = {};
  kavo::OpenLibrary("qxcmcapi.dll", &library, status);
  tOpenSession openSession = nullptr;
  tSetAttributeU32 setAttribute = nullptr;
  kavo::ResolveEntry(&library, "QxCmcApi_OpenSession", openSession, status);
  kavo::ResolveEntry(&library, "QxCmcApi_SetAttributeU32", setAttribute, status);
  uint64_t session = 0;
  if (status.code != 0 || openSession(argv[1], &session) != 0) {
    std::fprintf(stderr, "fan_writer: cannot reach the controller at %s (%d)\n", argv[1], static_cast<int>(status.code));
    return 1;
  }
  if (!WaitForStart(argv[5])) {
    std::fprintf(stderr, "fan_writer: %s never appeared\n", argv[5]);
    return 1;
  }
  int failures = 0;
  for (uint32_t index = first; index < first + count; ++index) {
    const int32_t result = setAttribute(session, attribute, index, 1000 + index);
    if (result != 0) {
      std::fprintf(stderr, "fan_writer: writing index %u failed (%d)\n", static_cast<unsigned>(index),
                   static_cast<int>(result));
      ++failures;
    }
  }
  kavo::ReleaseLibrary(&library);
  return failures == 0 ? 0 : 1;
}
