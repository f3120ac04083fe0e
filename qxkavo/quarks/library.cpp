#include "qxkavo/quarks/library.h"

namespace nQXHALVEK100 {
namespace nQXKAVO000 {
namespace {
constexpr char kThisSourceFile[] = "qxkavo/quarks/library";

template <typename tChar>
void OpenAnyLibrary(const tChar* fileName, tLibrary* library, tStatus& status) {
  if (HoldsError(status)) return;
  library->module = OsLoadLibrary(fileName);
  if (library->module == nullptr) QX_RECORD(status, QXHALVEK_ERROR_INVALID_PARAMETER);
  if (!HoldsError(status)) library->loaded = true;
}
}  // namespace

void OpenLibrary(const char* fileName, tLibrary* library, tStatus& status) {
  OpenAnyLibrary(fileName, library, status);
}

void OpenLibrary(const wchar_t* fileName, tLibrary* library, tStatus& status) {
  OpenAnyLibrary(fileName, library, status);
}

tOsSymbol GetLibrarySymbol(tLibrary* library, const char* name, tStatus& status) {
  if (HoldsError(status)) return nullptr;
  if (!library->loaded) {
    QX_RECORD(status, QXHALVEK_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  tOsSymbol address = OsGetSymbol(library->module, name);
  if (address == nullptr) QX_RECORD(status, QXHALVEK_ERROR_INVALID_PARAMETER);
  return address;
}

void CloseLibrary(tLibrary* library, tStatus& status) {
  if (HoldsError(status) || !library->loaded) return;
  if (!OsFreeLibrary(library->module)) QX_RECORD(status, QXHALVEK_ERROR_INVALID_PARAMETER);
  if (!HoldsError(status)) library->loaded = false;
}

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
