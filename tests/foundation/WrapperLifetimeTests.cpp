// The last configuration wrapper against the next open. A reading that ends
// after its session was closed destroys the device, and with it the last
// wrapper; that Finalize must be ordered before the next open's Initialize,
// as every creation and destruction of the wrapper is, by the session
// manager's lock. Run beside a configuration library that counts its
// sessions without a lock of its own, so that ThreadSanitizer reports a
// Finalize that the open did not wait for.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "qxhalvek.h"
#include "qxkavo/quarks/osLibrary.h"
#include "tests/foundation/TestDeviceTypes.h"

namespace {

using tFinalizeCalls = uint64_t (*)();

TEST(LastConfigurationWrapper, IsFinalizedBeforeTheNextOpenInitializesTheLibrary) {
  // Loaded here as well, to read its count of Finalize calls.
  nQXHALVEK100::nQXKAVO000::tOsModule library = nQXHALVEK100::nQXKAVO000::OsLoadLibrary("qxpxicfgapi.dll");
  ASSERT_NE(library, nullptr);
  const auto finalizeCalls = reinterpret_cast<tFinalizeCalls>(
      nQXHALVEK100::nQXKAVO000::OsGetSymbol(library, "QxTestCfgApi_FinalizeCalls"));
  ASSERT_NE(finalizeCalls, nullptr);

  uint32_t handle = 0;
  ASSERT_EQ(QxHalvek_OpenSession("TESTBLOCK", &handle), 0);
  qxtest::tHoldUp holdUp;
  qxtest::gBlockingHook = [&] { holdUp.Hold(); };
  std::thread reader([&] {
    uint32_t value = 0;
    QxHalvek_GetAttributeU32(handle, qxtest::kTestBlocking, &value);
  });
  holdUp.WaitUntilHeld();
  QxHalvek_CloseSession(handle);
  holdUp.Release();
  // Waits for the reading's Finalize without any other sign from its thread.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (finalizeCalls() == 0 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  EXPECT_EQ(finalizeCalls(), 1u);

  uint32_t again = 0;
  EXPECT_EQ(QxHalvek_OpenSession("TESTAGAIN", &again), 0);
  reader.join();
  qxtest::gBlockingHook = nullptr;
  QxHalvek_CloseSession(again);
  EXPECT_EQ(finalizeCalls(), 2u);
  nQXHALVEK100::nQXKAVO000::OsFreeLibrary(library);
}

}  // namespace
