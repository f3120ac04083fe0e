#include "pxidrivertools/StatusChainedAllocators.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "pxidrivertools\\StatusChainedAllocators";

bool HasTexts(const tStatus& status) { return status.size >= kFullStatusSize; }

// Copies at most fieldSize bytes of text, zero-fills the rest of the field and
// forces its last byte to NUL, so the field always ends in a terminator.
void CopyField(char* field, size_t fieldSize, const char* text) {
  size_t length = 0;
  if (text != nullptr) {
    while (length < fieldSize && text[length] != '\0') ++length;
    std::memcpy(field, text, length);
  }
  std::memset(field + length, 0, fieldSize - length);
  field[fieldSize - 1] = '\0';
}
}  // namespace

tStatus FreshStatus() {
  tStatus status;
  status.size = kFullStatusSize;
  status.code = 0;
  std::memset(status.component, 0, sizeof status.component);
  std::memset(status.file, 0, sizeof status.file);
  status.line = 0;
  std::memset(status.extension, 0, sizeof status.extension);
  return status;
}

bool SetStatusCode(tStatus& status, int32_t newCode, const char* component, const char* file, uint32_t line) {
  const bool stores = (status.code == 0 && newCode != 0) || (status.code > 0 && newCode < 0);
  if (!stores) return false;
  status.code = newCode;
  if (HasTexts(status)) {
    CopyField(status.component, sizeof status.component, component);
    CopyField(status.file, sizeof status.file, file);
    status.line = line;
    std::memset(status.extension, 0, 8);
  }
  return true;
}

bool MergeStatus(tStatus& destination, const tStatus& source) {
  const bool sourceHasTexts = HasTexts(source);
  const bool stored = sourceHasTexts
                          ? SetStatusCode(destination, source.code, source.component, source.file, source.line)
                          : SetStatusCode(destination, source.code, "", "", 0);
  if (stored && sourceHasTexts && HasTexts(destination)) {
    std::memcpy(destination.extension, source.extension, sizeof destination.extension);
  }
  return stored;
}

void ClearStatus(tStatus& status) {
  status.code = 0;
  if (HasTexts(status)) {
    status.component[0] = '\0';
    status.file[0] = '\0';
    status.line = 0;
    std::memset(status.extension, 0, 8);
  }
}

void* NewWithStatus(size_t bytes, tStatus& status) {
  if (HoldsError(status)) return nullptr;
  void* memory = ::operator new(bytes, std::nothrow);
  if (memory == nullptr) QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  return memory;
}

}  // namespace nQXHALVEK100
