// The status record that carries every outcome through the library, the rule
// by which a code is stored, and the allocation helper that turns an
// out-of-memory condition into a code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "include/qxhalvek.h"

namespace nQXHALVEK100 {

// The status record. Its code is 0 for success, negative for an error and
// positive for a warning. A caller may pass a shorter record (size below
// kFullStatusSize): it then carries only size and code, and its texts are
// never written.
struct tStatus {
  uint32_t size;
  int32_t code;
  char component[10];
  char file[101];
  uint32_t line;
  alignas(8) unsigned char extension[80];
};

constexpr uint32_t kFullStatusSize = 208;
static_assert(sizeof(tStatus) == kFullStatusSize, "the status record is 208 bytes");

// Component name written into every record the library stores a code in.
constexpr char kComponentName[] = "qxHalvek";

// A fresh record: full size, success, empty texts.
tStatus FreshStatus();

inline bool HoldsError(const tStatus& status) { return status.code < 0; }
inline bool HoldsWarning(const tStatus& status) { return status.code > 0; }

// Stores newCode when the record is clear and newCode is not 0, or when the
// record holds a warning and newCode is an error. Returns whether it stored.
bool SetStatusCode(tStatus& status, int32_t newCode, const char* component, const char* file, uint32_t line);

// Stores the source's code (with its texts and extension) by the same rule.
bool MergeStatus(tStatus& destination, const tStatus& source);

// The only way an error or warning is ever removed.
void ClearStatus(tStatus& status);

// Null without allocating when the record holds an error; null with
// QXHALVEK_ERROR_OUT_OF_MEMORY when the allocation fails.
void* NewWithStatus(size_t bytes, tStatus& status);

// Constructs an object in memory from NewWithStatus; when the construction
// (or that of an argument) throws, the memory is freed and the exception goes
// on to the caller.
template <typename T, typename tConstruct>
T* ConstructInStatusMemory(void* memory, tConstruct construct) {
  try {
    return construct(memory);
  } catch (...) {
    ::operator delete(memory);
    throw;
  }
}

// Allocates and constructs T in memory from NewWithStatus; null when the
// record holds an error or the allocation failed. T's constructor takes the
// record last and reports its own failures there.
template <typename T, typename... Args>
T* NewObjectWithStatus(tStatus& status, Args&&... args) {
  void* memory = NewWithStatus(sizeof(T), status);
  if (memory == nullptr) return nullptr;
  return ConstructInStatusMemory<T>(
      memory, [&](void* place) { return new (place) T(static_cast<Args&&>(args)..., status); });
}

// The same for a class whose constructor takes no status record.
template <typename T, typename... Args>
T* NewObjectWithStatusNoArgs(tStatus& status, Args&&... args) {
  void* memory = NewWithStatus(sizeof(T), status);
  if (memory == nullptr) return nullptr;
  return ConstructInStatusMemory<T>(memory, [&](void* place) { return new (place) T(static_cast<Args&&>(args)...); });
}

// Counterpart of NewObjectWithStatus (and of plain new); accepts null.
template <typename T>
void DeleteObject(T* object) {
  delete object;
}

}  // namespace nQXHALVEK100

// Records a code with this library's component name and the recording file's
// own source text; every .cpp that records defines kThisSourceFile.
#define QX_RECORD(status, code) \
  ::nQXHALVEK100::SetStatusCode((status), (code), ::nQXHALVEK100::kComponentName, kThisSourceFile, __LINE__)
