// Platform layer: debugger output, the operating-system version and text
// conversion between 8-bit code pages and wide text.
#pragma once

#include <cstdint>

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

// Sends a text to the debugger (standard error on POSIX).
void OsDebugOutput(const char* text);

// The Windows version as GetVersionEx reports it; false when the query fails.
// POSIX answers 5.1: the registry view flag applies (as from 5.1 on) and the
// administrator check for processor load does not (as before 6.0).
bool OsGetVersion(uint32_t* major, uint32_t* minor);

// System error numbers the conversions report, as on Windows.
constexpr uint32_t kOsErrorInsufficientBuffer = 122;

// The system error numbers of a call that failed for lack of memory or of
// system resources (ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY,
// ERROR_NO_SYSTEM_RESOURCES), the ones the registry reader's table also turns
// into QXHALVEK_ERROR_OUT_OF_MEMORY.
inline bool OsErrorIsOutOfMemory(uint32_t error) { return error == 8 || error == 14 || error == 1450; }
constexpr uint32_t kOsErrorNoUnicodeTranslation = 1113;

// Code page indexes: the system's ANSI code page and UTF-8 (both UTF-8 on
// POSIX).
constexpr uint32_t kOsCodePageAnsi = 0;
constexpr uint32_t kOsCodePageUtf8 = 1;

// As MultiByteToWideChar(cp, 0, text, -1, buffer, capacity): the
// number of wide units written including the terminator, or 0 with *error.
int OsMultiByteToWide(uint32_t codePageIndex, const char* text, wchar_t* buffer, int capacity, uint32_t* error);

// As WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, capacity, NULL, NULL).
int OsWideToUtf8(const wchar_t* text, char* buffer, int capacity, uint32_t* error);

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
