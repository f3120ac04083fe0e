// Platform layer: keys of HKEY_LOCAL_MACHINE and their values. The Windows
// implementation is the system registry; the POSIX one reads the registry
// file named by QXHALVEK_REGISTRY (default /etc/qxhalvek/registry.reg), in the
// text form that regedit exports, afresh at every key open.
#pragma once

#include <cstdint>

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

using tOsKey = void*;

// Access rights of a key open.
constexpr uint32_t kKeyRead = 0x20019;
constexpr uint32_t kKeyWow64_32Key = 0x200;  // the 32-bit registry view

// Value types.
constexpr uint32_t kRegNone = 0;
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;

// System error numbers the registry calls report, as on Windows.
constexpr uint32_t kOsErrorSuccess = 0;
constexpr uint32_t kOsErrorFileNotFound = 2;
constexpr uint32_t kOsErrorInvalidHandle = 6;
constexpr uint32_t kOsErrorNotEnoughMemory = 8;
constexpr uint32_t kOsErrorInvalidParameter = 87;
constexpr uint32_t kOsErrorMoreData = 234;

// As RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, access, key): 0 and *key set,
// or the system error number (kOsErrorFileNotFound for a key that does not
// exist).
uint32_t OsOpenMachineKey(const char* path, uint32_t access, tOsKey* key);
uint32_t OsOpenMachineKey(const wchar_t* path, uint32_t access, tOsKey* key);

// As RegQueryValueEx(key, name, NULL, type, data, size): sizes in bytes, text
// values including their terminator. Without data, *size receives the size
// needed; with a buffer that is too small, kOsErrorMoreData and the size
// needed; kOsErrorFileNotFound for a value that does not exist. The narrow
// call gives text values
// as 8-bit (UTF-8 on POSIX) text, the wide call as wchar_t text. type and
// size may be null as on Windows (size only when data is null too).
uint32_t OsQueryValue(tOsKey key, const char* name, uint32_t* type, void* data, uint32_t* size);
uint32_t OsQueryValue(tOsKey key, const wchar_t* name, uint32_t* type, void* data, uint32_t* size);

// As RegCloseKey; accepts null.
void OsCloseKey(tOsKey key);

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
