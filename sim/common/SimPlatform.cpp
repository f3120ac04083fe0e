#include "sim/common/SimPlatform.h"

#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace qxsim {
namespace {
constexpr char kVariable[] = "QXSIM_SYSTEM";

#if defined(_WIN32)
constexpr wchar_t kWideVariable[] = L"QXSIM_SYSTEM";

std::wstring ProcessEnvironmentValue() {
  const DWORD needed = GetEnvironmentVariableW(kWideVariable, nullptr, 0);
  if (needed == 0) return std::wstring();
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(kWideVariable, &value[0], needed);
  value.resize(length < needed ? length : 0);
  return value;
}

std::wstring RuntimeEnvironmentValue() {
  if (const wchar_t* wide = _wgetenv(kWideVariable)) return wide;
  if (const char* narrow = std::getenv(kVariable)) return std::filesystem::path(narrow).wstring();
  return std::wstring();
}

// Wine maps the Unix root to drive Z:, so "/tmp/m.json" is "Z:\tmp\m.json".
std::filesystem::path OnDriveZ(const std::wstring& unixPath) {
  std::wstring windowsPath = L"Z:" + unixPath;
  for (wchar_t& c : windowsPath) {
    if (c == L'/') c = L'\\';
  }
  return std::filesystem::path(windowsPath);
}
#endif
}  // namespace

bool ModelPathFromEnvironment(std::filesystem::path& path) {
#if defined(_WIN32)
  // The runtime's copy first: a test's _putenv_s changes it at once.
  std::wstring value = RuntimeEnvironmentValue();
  if (value.empty()) value = ProcessEnvironmentValue();
  if (value.empty()) return false;
  path = std::filesystem::path(value);
  std::error_code error;
  if (value[0] == L'/' && !std::filesystem::exists(path, error)) {
    const std::filesystem::path mapped = OnDriveZ(value);
    if (std::filesystem::exists(mapped, error)) path = mapped;
  }
  return true;
#else
  const char* value = std::getenv(kVariable);
  if (value == nullptr || *value == '\0') return false;
  path = std::filesystem::path(value);
  return true;
#endif
}

}  // namespace qxsim

namespace qxsim {

bool FirstTimeInProcess(const std::string& key) {
#if defined(_WIN32)
  // A named object of this process outlives the stand-in's own memory; its
  // handle is kept open on purpose for the rest of the process.
  const std::string name = "Local\\qxsim-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(std::hash<std::string>()(key));
  HANDLE marker = CreateMutexA(nullptr, FALSE, name.c_str());
  if (marker == nullptr) return true;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(marker);
    return false;
  }
  return true;
#else
  static std::mutex mutex;
  static std::set<std::string> seen;
  std::lock_guard<std::mutex> lock(mutex);
  return seen.insert(key).second;
#endif
}

}  // namespace qxsim
