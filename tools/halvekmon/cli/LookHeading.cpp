#include "tools/halvekmon/cli/LookHeading.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace halvekmon {
namespace {

// Days since 1970-01-01 of a civil date, whatever the time zone.
long long DaysFromCivil(int year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yearOfEra = year - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097LL + dayOfEra - 719468;
}

long long SecondsOf(const std::tm& time) {
  return DaysFromCivil(time.tm_year + 1900, time.tm_mon + 1, time.tm_mday) * 86400LL + time.tm_hour * 3600LL +
         time.tm_min * 60LL + time.tm_sec;
}

}  // namespace

std::string Rfc3339LocalTime(std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  // The C library's own copies, taken at once; only the main thread asks.
  const std::tm* localPointer = std::localtime(&seconds);
  if (localPointer == nullptr) return "";
  const std::tm local = *localPointer;
  const std::tm* utcPointer = std::gmtime(&seconds);
  if (utcPointer == nullptr) return "";
  const std::tm utc = *utcPointer;
  // The offset as the two broken-down times differ; strftime's %z is not
  // numeric everywhere.
  const long long offset = SecondsOf(local) - SecondsOf(utc);
  // Time zones are less than a day from UTC.
  const int minutes = static_cast<int>(std::llabs(offset) / 60 % (24 * 60));
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return text;
}

std::string LookHeading(eFormat format, std::chrono::system_clock::time_point takenAt, bool first) {
  switch (format) {
    case eFormat::kTable:
      return (first ? "" : "\n") + Rfc3339LocalTime(takenAt) + "\n";
    case eFormat::kPrometheus:
      return "# " + Rfc3339LocalTime(takenAt) + "\n";
    case eFormat::kJson:
      break;
  }
  return "";
}

}  // namespace halvekmon
