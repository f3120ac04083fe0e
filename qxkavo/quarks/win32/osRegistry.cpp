#include "qxkavo/quarks/osRegistry.h"

#include <windows.h>

namespace nQXHALVEK100 {
namespace nQXKAVO000 {
namespace {

template <typename tChar, typename tOpen>
uint32_t OpenKey(tOpen open, const tChar* path, uint32_t access, tOsKey* key) {
  HKEY opened = nullptr;
  const LONG result = open(HKEY_LOCAL_MACHINE, path, 0, access, &opened);
  if (result == ERROR_SUCCESS) *key = opened;
  return static_cast<uint32_t>(result);
}

// Type and size are passed back when the call delivers them: on success and
// on a buffer that is too small.
template <typename tChar, typename tQuery>
uint32_t QueryValue(tQuery query, tOsKey key, const tChar* name, uint32_t* type, void* data, uint32_t* size) {
  DWORD valueType = 0;
  DWORD valueSize = size != nullptr ? *size : 0;
  const LONG result = query(static_cast<HKEY>(key), name, nullptr, &valueType, static_cast<BYTE*>(data),
                            size != nullptr ? &valueSize : nullptr);
  if (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
    if (type != nullptr) *type = valueType;
    if (size != nullptr) *size = valueSize;
  }
  return static_cast<uint32_t>(result);
}

}  // namespace

uint32_t OsOpenMachineKey(const char* path, uint32_t access, tOsKey* key) {
  return OpenKey(RegOpenKeyExA, path, access, key);
}

uint32_t OsOpenMachineKey(const wchar_t* path, uint32_t access, tOsKey* key) {
  return OpenKey(RegOpenKeyExW, path, access, key);
}

uint32_t OsQueryValue(tOsKey key, const char* name, uint32_t* type, void* data, uint32_t* size) {
  return QueryValue(RegQueryValueExA, key, name, type, data, size);
}

uint32_t OsQueryValue(tOsKey key, const wchar_t* name, uint32_t* type, void* data, uint32_t* size) {
  return QueryValue(RegQueryValueExW, key, name, type, data, size);
}

void OsCloseKey(tOsKey key) {
  if (key != nullptr) RegCloseKey(static_cast<HKEY>(key));
}

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
