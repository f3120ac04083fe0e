#include "qxkavo/quarks/trace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "qxkavo/quarks/osSystem.h"

namespace nQXHALVEK100 {
namespace nQXKAVO000 {
namespace {
constexpr char kConfiguration[] = " --destination kavo";

tConsoleTraceDestination gConsoleDestination;
tTrace gTrace(&gConsoleDestination);
}  // namespace

int32_t DebugPrintf(const char* format, ...) {
  char buffer[1024];
  va_list arguments;
  va_start(arguments, format);
  const int result = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  buffer[sizeof buffer - 1] = '\0';
  OsDebugOutput(buffer);
  // A text that had to be cut gives a negative result, as Windows' bounded
  // formatter _vsnprintf reports it.
  return result >= static_cast<int>(sizeof buffer) ? -1 : result;
}

char* FormatDecimal(char* buffer, uint64_t value) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  char* out = buffer;
  while (count > 0) *out++ = digits[--count];
  *out = '\0';
  return out;
}

void tConsoleTraceDestination::WriteCounted(const char* text, uint32_t length) {
  char format[32] = "%.";
  char* end = FormatDecimal(format + 2, length);
  end[0] = 's';
  end[1] = '\0';
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
  DebugPrintf(format, text);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

void tConsoleTraceDestination::Write(const char* text) { DebugPrintf("%s", text); }

void tConsoleTraceDestination::GetConfiguration(char* buffer, int32_t size, uint32_t* needed) {
  if (buffer != nullptr && size > 0) {
    const size_t copied = std::min(static_cast<size_t>(size), sizeof kConfiguration);
    std::memcpy(buffer, kConfiguration, copied);
    buffer[size - 1] = '\0';
  }
  if (needed != nullptr) *needed = sizeof kConfiguration;
}

tTrace::~tTrace() { options_ = 0; }

tTrace& StaticTrace() { return gTrace; }

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
