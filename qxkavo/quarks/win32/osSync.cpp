#include "qxkavo/quarks/osSync.h"

#include <windows.h>

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

static_assert(sizeof(CRITICAL_SECTION) <= 64, "critical section storage is large enough");

tOsMutex::~tOsMutex() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

bool tOsMutex::Create() {
  handle_ = CreateMutexW(nullptr, FALSE, nullptr);
  return handle_ != nullptr;
}

void tOsMutex::Lock() { WaitForSingleObject(handle_, INFINITE); }

void tOsMutex::Unlock() { ReleaseMutex(handle_); }

static_assert(sizeof(SRWLOCK) <= 64, "read-write lock storage is large enough");

tOsReadWriteLock::~tOsReadWriteLock() = default;  // a slim lock holds no resources

bool tOsReadWriteLock::Create() {
  InitializeSRWLock(reinterpret_cast<SRWLOCK*>(storage_));
  created_ = true;
  return true;
}

void tOsReadWriteLock::LockExclusive() { AcquireSRWLockExclusive(reinterpret_cast<SRWLOCK*>(storage_)); }
void tOsReadWriteLock::UnlockExclusive() { ReleaseSRWLockExclusive(reinterpret_cast<SRWLOCK*>(storage_)); }
void tOsReadWriteLock::LockShared() { AcquireSRWLockShared(reinterpret_cast<SRWLOCK*>(storage_)); }
void tOsReadWriteLock::UnlockShared() { ReleaseSRWLockShared(reinterpret_cast<SRWLOCK*>(storage_)); }

tOsCriticalSection::~tOsCriticalSection() {
  if (initialized_) DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}

bool tOsCriticalSection::Initialize() {
  InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
  initialized_ = true;
  return true;
}

void tOsCriticalSection::Enter() { EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }

void tOsCriticalSection::Leave() { LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
