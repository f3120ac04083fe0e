#include "qxkavo/quarks/osSystem.h"

#include <windows.h>

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

void OsDebugOutput(const char* text) { OutputDebugStringA(text); }

bool OsGetVersion(uint32_t* major, uint32_t* minor) {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;  // 148 bytes
  if (!GetVersionExA(&info)) return false;
  *major = info.dwMajorVersion;
  *minor = info.dwMinorVersion;
  return true;
}

// Invalid input is refused (kOsErrorNoUnicodeTranslation) rather than silently
// replaced, so that a path or registry key is never turned into a different
// name.
int OsMultiByteToWide(uint32_t codePageIndex, const char* text, wchar_t* buffer, int capacity, uint32_t* error) {
  const UINT codePage = codePageIndex == kOsCodePageUtf8 ? CP_UTF8 : CP_ACP;
  const int written = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, buffer, capacity);
  if (written == 0) *error = GetLastError();
  return written;
}

int OsWideToUtf8(const wchar_t* text, char* buffer, int capacity, uint32_t* error) {
  const int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, buffer, capacity, nullptr, nullptr);
  if (written == 0) *error = GetLastError();
  return written;
}

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
