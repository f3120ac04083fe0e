// The POSIX registry file and the registry value reader: the input is the
// registry file; the root and the first keys it names are opened in both
// views, the first values it names queried narrow and wide (size, exact
// buffer, short buffer) on each, and read through cRegistryHelper as any type
// or as text, the text read back as wide text to its terminator. Each key
// open parses the whole file again, so the names are few.
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "pxidrivertools/registry/user/cRegistryHelper.h"
#include "qxkavo/quarks/osRegistry.h"

namespace {
namespace os = nQXHALVEK100::nQXKAVO000;
using nQXHALVEK100::nQxPxiDriverTools_1_0::cRegistryHelper;

std::string KeyPath(const std::string& section) {
  std::string path = section;
  if (!path.empty() && path.front() == '-') path.erase(0, 1);
  const size_t separator = path.find('\\');
  return separator == std::string::npos ? "" : path.substr(separator + 1);
}

// ASCII names widened byte by byte; other bytes make no wide name.
bool Widen(const std::string& text, std::wstring& wide) {
  wide.clear();
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    wide += static_cast<wchar_t>(c);
  }
  return true;
}

template <typename tChar>
void QueryEveryWay(os::tOsKey key, const tChar* name) {
  uint32_t type = 0;
  uint32_t size = 0;
  if (os::OsQueryValue(key, name, &type, nullptr, &size) != 0) return;
  std::vector<unsigned char> exact(size + 1);
  uint32_t got = size;
  os::OsQueryValue(key, name, &type, exact.data(), &got);
  if (size > 0) {
    uint32_t shortSize = size - 1;
    os::OsQueryValue(key, name, nullptr, exact.data(), &shortSize);
  }
}

void ReadThroughHelper(const std::wstring& key, const std::wstring& name, uint32_t accepted) {
  {
    nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
    uint32_t type = 0;
    uint64_t size = 0;
    void* value = cRegistryHelper::ReadValue(key.c_str(), name.c_str(), accepted, &type, &size, status);
    if (value == nullptr) return;
    volatile size_t length = std::wcslen(static_cast<const wchar_t*>(value));
    (void)length;
    cRegistryHelper::FreeValue(value);
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qxfuzz::SetEnvironment("QXHALVEK_REGISTRY", qxfuzz::ProcessFolder() + "/registry.reg");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = qxfuzz::AsText(data, size);
  qxfuzz::WriteFile("registry.reg", text);
  qxfuzz::tNames names = qxfuzz::NamesIn(text, 2);
  names.keys.push_back("");
  std::vector<std::string> keys = {""};
  for (const std::string& section : names.sections) keys.push_back(KeyPath(section));
  for (const std::string& path : keys) {
    for (uint32_t access : {os::kKeyRead, os::kKeyRead | os::kKeyWow64_32Key}) {
      os::tOsKey key = nullptr;
      if (os::OsOpenMachineKey(path.c_str(), access, &key) != 0) continue;
      for (const std::string& name : names.keys) {
        QueryEveryWay(key, name.c_str());
        std::wstring wide;
        if (Widen(name, wide)) QueryEveryWay(key, wide.c_str());
      }
      os::OsCloseKey(key);
    }
  }
  // The value reader opens the key for every value it reads.
  // As any type or as text, by the parity of the input's size.
  const uint32_t accepted = size % 2 == 0 ? cRegistryHelper::kAnyType : cRegistryHelper::kTextTypes;
  for (size_t key = 0; key < keys.size() && key < 3; ++key) {
    std::wstring widePath;
    if (!Widen(keys[key], widePath)) continue;
    for (size_t name = 0; name < names.keys.size() && name < 2; ++name) {
      std::wstring wideName;
      if (Widen(names.keys[name], wideName)) ReadThroughHelper(widePath, wideName, accepted);
    }
  }
  return 0;
}
