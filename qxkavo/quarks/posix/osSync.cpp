#include "qxkavo/quarks/osSync.h"

#include <pthread.h>

#include <new>

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

static_assert(sizeof(pthread_mutex_t) <= 64, "critical section storage is large enough");

tOsMutex::~tOsMutex() {
  if (handle_ == nullptr) return;
  auto* mutex = static_cast<pthread_mutex_t*>(handle_);
  pthread_mutex_destroy(mutex);
  delete mutex;
}

bool tOsMutex::Create() {
  auto* mutex = new (std::nothrow) pthread_mutex_t;
  if (mutex == nullptr) return false;
  if (pthread_mutex_init(mutex, nullptr) != 0) {
    delete mutex;
    return false;
  }
  handle_ = mutex;
  return true;
}

void tOsMutex::Lock() { pthread_mutex_lock(static_cast<pthread_mutex_t*>(handle_)); }

void tOsMutex::Unlock() { pthread_mutex_unlock(static_cast<pthread_mutex_t*>(handle_)); }

static_assert(sizeof(pthread_rwlock_t) <= 64, "read-write lock storage is large enough");

namespace {
pthread_rwlock_t* AsRwLock(unsigned char* storage) { return reinterpret_cast<pthread_rwlock_t*>(storage); }
}  // namespace

tOsReadWriteLock::~tOsReadWriteLock() {
  if (created_) pthread_rwlock_destroy(AsRwLock(storage_));
}

bool tOsReadWriteLock::Create() {
  created_ = pthread_rwlock_init(AsRwLock(storage_), nullptr) == 0;
  return created_;
}

void tOsReadWriteLock::LockExclusive() { pthread_rwlock_wrlock(AsRwLock(storage_)); }
void tOsReadWriteLock::UnlockExclusive() { pthread_rwlock_unlock(AsRwLock(storage_)); }
void tOsReadWriteLock::LockShared() { pthread_rwlock_rdlock(AsRwLock(storage_)); }
void tOsReadWriteLock::UnlockShared() { pthread_rwlock_unlock(AsRwLock(storage_)); }

tOsCriticalSection::~tOsCriticalSection() {
  if (initialized_) pthread_mutex_destroy(reinterpret_cast<pthread_mutex_t*>(storage_));
}

bool tOsCriticalSection::Initialize() {
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) return false;
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  initialized_ = pthread_mutex_init(reinterpret_cast<pthread_mutex_t*>(storage_), &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  return initialized_;
}

void tOsCriticalSection::Enter() { pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(storage_)); }

void tOsCriticalSection::Leave() { pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(storage_)); }

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
