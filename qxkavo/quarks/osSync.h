// Platform layer: the operating-system mutex of the session manager and the
// re-entrant critical sections that serialise device work.
#pragma once

#include "qxkavo/quarks/threadSafety.h"

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

// An unnamed, not initially owned mutex with default security. Not
// re-entrant on every system: a thread that holds it must not take it again.
class QX_CAPABILITY("mutex") tOsMutex {
 public:
  tOsMutex() = default;
  tOsMutex(const tOsMutex&) = delete;
  tOsMutex& operator=(const tOsMutex&) = delete;
  ~tOsMutex();

  bool Create();              // false when the system has no resources for it
  void Lock() QX_ACQUIRE();  // waits without time limit
  void Unlock() QX_RELEASE();

 private:
  void* handle_ = nullptr;
};

// A lock held exclusively by one thread or shared by many readers; not
// re-entrant.
class QX_CAPABILITY("read-write lock") tOsReadWriteLock {
 public:
  tOsReadWriteLock() = default;
  tOsReadWriteLock(const tOsReadWriteLock&) = delete;
  tOsReadWriteLock& operator=(const tOsReadWriteLock&) = delete;
  ~tOsReadWriteLock();

  bool Create();  // false when the system has no resources for it
  void LockExclusive() QX_ACQUIRE();
  void UnlockExclusive() QX_RELEASE();
  void LockShared() QX_ACQUIRE_SHARED();
  void UnlockShared() QX_RELEASE_SHARED();

 private:
  alignas(16) unsigned char storage_[64] = {};
  bool created_ = false;
};

// A critical section that the holding thread may enter again. (The
// thread-safety analysis does not count entries: a function that enters it
// while its caller holds it is not annotated as needing it.)
class QX_CAPABILITY("critical section") tOsCriticalSection {
 public:
  tOsCriticalSection() = default;
  tOsCriticalSection(const tOsCriticalSection&) = delete;
  tOsCriticalSection& operator=(const tOsCriticalSection&) = delete;
  ~tOsCriticalSection();

  bool Initialize();
  bool IsInitialized() const { return initialized_; }
  void Enter() QX_ACQUIRE();
  void Leave() QX_RELEASE();

 private:
  alignas(16) unsigned char storage_[64] = {};
  bool initialized_ = false;
};

// Holds of each lock for the lifetime of a scope.

class QX_SCOPED_CAPABILITY tMutexHold {
 public:
  explicit tMutexHold(tOsMutex& mutex) QX_ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~tMutexHold() QX_RELEASE() { mutex_.Unlock(); }
  tMutexHold(const tMutexHold&) = delete;
  tMutexHold& operator=(const tMutexHold&) = delete;

 private:
  tOsMutex& mutex_;
};

class QX_SCOPED_CAPABILITY tCriticalSectionHold {
 public:
  explicit tCriticalSectionHold(tOsCriticalSection& section) QX_ACQUIRE(section) : section_(section) {
    section_.Enter();
  }
  ~tCriticalSectionHold() QX_RELEASE() { section_.Leave(); }
  tCriticalSectionHold(const tCriticalSectionHold&) = delete;
  tCriticalSectionHold& operator=(const tCriticalSectionHold&) = delete;

 private:
  tOsCriticalSection& section_;
};

class QX_SCOPED_CAPABILITY tExclusiveHold {
 public:
  explicit tExclusiveHold(tOsReadWriteLock& lock) QX_ACQUIRE(lock) : lock_(lock) { lock_.LockExclusive(); }
  ~tExclusiveHold() QX_RELEASE() { lock_.UnlockExclusive(); }
  tExclusiveHold(const tExclusiveHold&) = delete;
  tExclusiveHold& operator=(const tExclusiveHold&) = delete;

 private:
  tOsReadWriteLock& lock_;
};

class QX_SCOPED_CAPABILITY tSharedHold {
 public:
  explicit tSharedHold(tOsReadWriteLock& lock) QX_ACQUIRE_SHARED(lock) : lock_(lock) { lock_.LockShared(); }
  ~tSharedHold() QX_RELEASE() { lock_.UnlockShared(); }
  tSharedHold(const tSharedHold&) = delete;
  tSharedHold& operator=(const tSharedHold&) = delete;

 private:
  tOsReadWriteLock& lock_;
};

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
