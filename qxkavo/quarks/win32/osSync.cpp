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
