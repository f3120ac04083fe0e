// A configuration library that counts its sessions without a lock of its own,
// as a vendor library may that relies on its caller to make Initialize and
// Finalize one at a time. Only those two answer; the other entry points exist
// so that the wrapper finds its whole table, and fail.
#include <atomic>
#include <cstdint>

#ifdef _WIN32
#define QXTEST_EXPORT extern "C" __declspec(dllexport)
#else
#define QXTEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
// Changed by Initialize and Finalize with no lock: ThreadSanitizer reports
// any two of them that the caller did not order.
uint64_t gOpenSessions = 0;
uint64_t gNextSession = 1;
// How often Finalize ran, for the test to wait on without ordering anything.
std::atomic<uint64_t> gFinalizeCalls{0};
}  // namespace

QXTEST_EXPORT int32_t QxPxiCfgApi_Initialize(uint64_t* session) {
  ++gOpenSessions;
  *session = gNextSession++;
  return 0;
}

QXTEST_EXPORT int32_t QxPxiCfgApi_Finalize(uint64_t /*session*/) {
  --gOpenSessions;
  gFinalizeCalls.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

QXTEST_EXPORT uint64_t QxTestCfgApi_FinalizeCalls() { return gFinalizeCalls.load(std::memory_order_relaxed); }

#define QXTEST_FAILING_ENTRY(name) \
  QXTEST_EXPORT int32_t QxPxiCfgApi_##name() { return -1; }
QXTEST_FAILING_ENTRY(ReenumerateSystem)
QXTEST_FAILING_ENTRY(RegisterNotificationHandler)
QXTEST_FAILING_ENTRY(UnregisterNotificationHandler)
QXTEST_FAILING_ENTRY(FlushNotificationQueue)
QXTEST_FAILING_ENTRY(GetComponentCount)
QXTEST_FAILING_ENTRY(GetComponentList)
QXTEST_FAILING_ENTRY(CreatePxi1ControllerAndChassis)
QXTEST_FAILING_ENTRY(DeleteComponent)
QXTEST_FAILING_ENTRY(GetChassisOrControllerRoot)
QXTEST_FAILING_ENTRY(GetController)
QXTEST_FAILING_ENTRY(GetControllerFromChassis)
QXTEST_FAILING_ENTRY(IdentifyPxi1Controller)
QXTEST_FAILING_ENTRY(GetDeviceBusDevFunc)
QXTEST_FAILING_ENTRY(GetChassis)
QXTEST_FAILING_ENTRY(GetContainingChassis)
QXTEST_FAILING_ENTRY(IdentifyPxi1Chassis)
QXTEST_FAILING_ENTRY(GetContainedPeripherals)
QXTEST_FAILING_ENTRY(GetChassisBusList)
QXTEST_FAILING_ENTRY(GetUpstreamVexoCard)
QXTEST_FAILING_ENTRY(GetDownstreamController)
QXTEST_FAILING_ENTRY(StartBatchUpdate)
QXTEST_FAILING_ENTRY(RevertBatchUpdate)
QXTEST_FAILING_ENTRY(FinishBatchUpdate)
QXTEST_FAILING_ENTRY(GetTriggerRoute)
QXTEST_FAILING_ENTRY(SetTriggerRoute)
QXTEST_FAILING_ENTRY(GetLineReservation)
QXTEST_FAILING_ENTRY(SetLineReservation)
QXTEST_FAILING_ENTRY(GetAttribute)
QXTEST_FAILING_ENTRY(SetAttribute)
QXTEST_FAILING_ENTRY(GetLastStatus)
QXTEST_FAILING_ENTRY(ClearStatus)
