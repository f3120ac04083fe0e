#include "sim/common/SimPlatform.h"

#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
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

std::filesystem::path::string_type ModelVariable() {
#if defined(_WIN32)
  // The runtime's copy first: a test's _putenv_s changes it at once.
  std::wstring value = RuntimeEnvironmentValue();
  if (value.empty()) value = ProcessEnvironmentValue();
  return value;
#else
  const char* value = std::getenv(kVariable);
  return value != nullptr ? value : "";
#endif
}

bool ModelVariableIs(const std::filesystem::path::string_type& known) {
#if defined(_WIN32)
  return ModelVariable() == known;
#else
  const char* value = std::getenv(kVariable);
  return value != nullptr ? known == value : known.empty();
#endif
}

bool ModelPathFromVariable(const std::filesystem::path::string_type& value, std::filesystem::path& path) {
  if (value.empty()) return false;
  path = std::filesystem::path(value);
#if defined(_WIN32)
  std::error_code error;
  if (value[0] == L'/' && !std::filesystem::exists(path, error)) {
    const std::filesystem::path mapped = OnDriveZ(value);
    if (std::filesystem::exists(mapped, error)) path = mapped;
  }
#endif
  return true;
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

namespace qxsim {
namespace {

#if defined(_WIN32)
// An open file, closed at the end of its scope; a lock taken through it ends
// with it.
class tOpenFile {
 public:
  explicit tOpenFile(HANDLE handle) : handle_(handle) {}
  ~tOpenFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  tOpenFile(const tOpenFile&) = delete;
  tOpenFile& operator=(const tOpenFile&) = delete;
  HANDLE Get() const { return handle_; }
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

std::string SystemError() { return std::system_category().message(static_cast<int>(GetLastError())); }

tOpenFile Open(const std::filesystem::path& path, bool forChange) {
  const DWORD access = forChange ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  return tOpenFile(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               forChange ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Locks the whole file, however long it grows; waits for the other holders.
bool Lock(const tOpenFile& file, bool exclusive) {
  OVERLAPPED whole = {};
  return LockFileEx(file.Get(), exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, MAXDWORD, MAXDWORD, &whole) != 0;
}

bool ReadAll(const tOpenFile& file, std::string& text) {
  text.clear();
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) return false;
    if (got == 0) return true;
    text.append(buffer, got);
  }
}

bool WriteAll(const tOpenFile& file, const std::string& text) {
  if (SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  size_t done = 0;
  while (done < text.size()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(text.size() - done < 65536 ? text.size() - done : 65536);
    if (!WriteFile(file.Get(), text.data() + done, chunk, &wrote, nullptr)) return false;
    done += wrote;
  }
  return SetEndOfFile(file.Get()) != 0;
}
#else
class tOpenFile {
 public:
  explicit tOpenFile(int descriptor) : descriptor_(descriptor) {}
  ~tOpenFile() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  tOpenFile(const tOpenFile&) = delete;
  tOpenFile& operator=(const tOpenFile&) = delete;
  int Get() const { return descriptor_; }
  bool IsOpen() const { return descriptor_ >= 0; }

 private:
  int descriptor_;
};

std::string SystemError() { return std::generic_category().message(errno); }

// A file to change is never reached through a symbolic link: one placed at
// its name by someone else (the folder may be shared) must not send the
// write to a file of their choosing.
tOpenFile Open(const std::filesystem::path& path, bool forChange) {
  const int flags = forChange ? O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW : O_RDONLY | O_CLOEXEC;
  return tOpenFile(open(path.c_str(), flags, 0666));
}

// flock rather than fcntl locks: those of one process do not exclude each
// other, and two threads of a process may change the file at once.
bool Lock(const tOpenFile& file, bool exclusive) {
  while (flock(file.Get(), exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool ReadAll(const tOpenFile& file, std::string& text) {
  text.clear();
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(file.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    text.append(buffer, static_cast<size_t>(got));
  }
}

bool WriteAll(const tOpenFile& file, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = pwrite(file.Get(), text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return ftruncate(file.Get(), static_cast<off_t>(text.size())) == 0;
}
#endif

}  // namespace

bool ReadSharedFile(const std::filesystem::path& path, std::string& text) {
  const tOpenFile file = Open(path, false);
  return file.IsOpen() && Lock(file, false) && ReadAll(file, text);
}

bool ChangeSharedFile(const std::filesystem::path& path, const std::function<std::string(const std::string&)>& change,
                      std::string& error) {
  const tOpenFile file = Open(path, true);
  std::string text;
  if (!file.IsOpen() || !Lock(file, true) || !ReadAll(file, text) || !WriteAll(file, change(text))) {
    error = SystemError();
    return false;
  }
  return true;
}

}  // namespace qxsim
