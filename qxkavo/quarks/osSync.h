// Platform layer: the operating-system mutex of the session manager and the
// re-entrant critical sections that serialise device work.
#pragma once

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

// An unnamed, not initially owned mutex with default security.
class tOsMutex {
 public:
  tOsMutex() = default;
  tOsMutex(const tOsMutex&) = delete;
  tOsMutex& operator=(const tOsMutex&) = delete;
  ~tOsMutex();

  bool Create();  // false when the system has no resources for it
  void Lock();    // waits without time limit
  void Unlock();

 private:
  void* handle_ = nullptr;
};

// A lock held exclusively by one thread or shared by many readers; not
// re-entrant.
class tOsReadWriteLock {
 public:
  tOsReadWriteLock() = default;
  tOsReadWriteLock(const tOsReadWriteLock&) = delete;
  tOsReadWriteLock& operator=(const tOsReadWriteLock&) = delete;
  ~tOsReadWriteLock();

  bool Create();  // false when the system has no resources for it
  void LockExclusive();
  void UnlockExclusive();
  void LockShared();
  void UnlockShared();

 private:
  alignas(16) unsigned char storage_[64] = {};
  bool created_ = false;
};

// A critical section that the holding thread may enter again.
class tOsCriticalSection {
 public:
  tOsCriticalSection() = default;
  tOsCriticalSection(const tOsCriticalSection&) = delete;
  tOsCriticalSection& operator=(const tOsCriticalSection&) = delete;
  ~tOsCriticalSection();

  bool Initialize();
  bool IsInitialized() const { return initialized_; }
  void Enter();
  void Leave();

 private:
  alignas(16) unsigned char storage_[64] = {};
  bool initialized_ = false;
};

// Holds a mutex or critical section for the lifetime of a scope.
template <typename tLock, void (tLock::*tAcquire)(), void (tLock::*tRelease)()>
class tScopedHold {
 public:
  explicit tScopedHold(tLock& lock) : lock_(lock) { (lock_.*tAcquire)(); }
  ~tScopedHold() { (lock_.*tRelease)(); }
  tScopedHold(const tScopedHold&) = delete;
  tScopedHold& operator=(const tScopedHold&) = delete;

 private:
  tLock& lock_;
};

using tMutexHold = tScopedHold<tOsMutex, &tOsMutex::Lock, &tOsMutex::Unlock>;
using tExclusiveHold = tScopedHold<tOsReadWriteLock, &tOsReadWriteLock::LockExclusive, &tOsReadWriteLock::UnlockExclusive>;
using tSharedHold = tScopedHold<tOsReadWriteLock, &tOsReadWriteLock::LockShared, &tOsReadWriteLock::UnlockShared>;
using tCriticalSectionHold = tScopedHold<tOsCriticalSection, &tOsCriticalSection::Enter, &tOsCriticalSection::Leave>;

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
