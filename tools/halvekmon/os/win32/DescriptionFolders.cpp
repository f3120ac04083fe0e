/*
 * Looks up a text value in the machine part of the Windows registry, shows paths with backslashes,
 * and tells why a description file could not be read. Callers pass and get UTF-8; each system call
 * here takes the wide form, so text is converted on the way in and on the way out. Nothing is kept
 * between calls, and a registry key or file handle is closed before its function returns.
 */
#include "tools/halvekmon/os/DescriptionFolders.h"

#include <windows.h>

#include <filesystem>

#include "tools/halvekmon/os/RegistryFile.h"

namespace halvekmon {
namespace {

// The first call only measures and the second fills a string of that size. With an explicit length
// no terminator is counted; a length of 0 makes the measuring call return 0, which gives "".
std::string Utf8(const wchar_t* text, int length) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return "";
  std::string converted(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, &converted[0], size, nullptr, nullptr);
  return converted;
}

// The system's text for an error, with its number.
std::string WindowsError(DWORD error) {
  wchar_t text[256] = L"";
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                sizeof text / sizeof text[0], nullptr);
  while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r' || text[length - 1] == L'.')) --length;
  const std::string message = Utf8(text, static_cast<int>(length));
  return (message.empty() ? "Windows error" : message) + " (" + std::to_string(error) + ")";
}

// Closes a handle at the end of its scope.
struct tOpenHandle {
  ~tOpenHandle() { CloseHandle(value); }
  HANDLE value;
};

}  // namespace

// Nothing is returned when the key or value is missing, the type is not REG_SZ, or the text does
// not fit the buffer. view32 asks for the 32-bit view of the registry.
std::optional<std::string> MachineRegistryText(const std::string& key, const std::string& value, bool view32) {
  HKEY opened = nullptr;
  const std::wstring wideKey = std::filesystem::u8path(key).wstring();
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wideKey.c_str(), 0, KEY_READ | (view32 ? KEY_WOW64_32KEY : 0), &opened) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::wstring wideValue = std::filesystem::u8path(value).wstring();
  wchar_t text[1024] = L"";
  DWORD type = REG_NONE;
  // One character is held back, so 1023 of the 1024 are offered and the zeroed last one still ends
  // the text.
  DWORD size = sizeof text - sizeof text[0];
  const LONG result =
      RegQueryValueExW(opened, wideValue.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(opened);
  if (result != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  // The size is in bytes and counts a stored terminator: "C:\x" stored with one is 10 bytes, 5
  // characters, and is trimmed to 4.
  size_t length = size / sizeof text[0];
  while (length > 0 && text[length - 1] == L'\0') --length;
  return Utf8(text, static_cast<int>(length));
}

// Windows shows its paths with "\", whichever separator the registry used.
std::string ShownPath(const std::string& path) {
  std::string shown = path;
  for (char& c : shown) {
    if (c == '/') c = '\\';
  }
  return shown;
}

// An empty result means no problem was found; otherwise the text is the reason.
std::string DescriptionFileProblem(const std::string& path) {
  const std::wstring wide = std::filesystem::u8path(path).wstring();
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // A name gone since it was listed is not there to be read.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return "";
    return "it cannot be opened: " + WindowsError(error);
  }
  // Tested before opening, because CreateFileW without backup semantics refuses a folder with an
  // error that would not say so.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "it is a folder";
  // Opened as the library opens it.
  const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return "it cannot be opened: " + WindowsError(GetLastError());
  // From here on every return closes the handle.
  const tOpenHandle file{handle};
  if (GetFileType(handle) != FILE_TYPE_DISK) return "it is not a regular file";
  LARGE_INTEGER size = {};
  if (GetFileSizeEx(handle, &size) && static_cast<unsigned long long>(size.QuadPart) > kLargestFileTheLibraryReads) {
    return "it is larger than " + std::to_string(kLargestFileTheLibraryReads >> 20) + " MiB";
  }
  return "";
}

}  // namespace halvekmon
