#pragma once

// The local clock reading of an instant as the system itself gives it, in
// the zone that ScopedTz set, with its daylight flag: what the library's own
// zone arithmetic is checked against. On Linux the C library's localtime_r;
// on Windows the system's conversion under the rules it states for the
// zone that ZRSCHED_TIME_ZONE names, those of the reading's year.

#include <cstdint>
#include <ctime>

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/calendar_fields.h"

namespace system_local_reading {

inline std::optional<DYNAMIC_TIME_ZONE_INFORMATION> NamedZone() {
  const char* name = std::getenv("ZRSCHED_TIME_ZONE");
  if (!name) return std::nullopt;
  DYNAMIC_TIME_ZONE_INFORMATION zone;
  for (DWORD i = 0; EnumDynamicTimeZoneInformation(i, &zone) == ERROR_SUCCESS; ++i) {
    std::string key;
    for (const WCHAR* c = zone.TimeZoneKeyName; *c != 0; ++c) key += static_cast<char>(*c);
    if (key == name) return zone;
  }
  return std::nullopt;
}

// Seconds since 1970 of a system time read as UTC, and back.
inline int64_t SecondsOf(const SYSTEMTIME& time) {
  FILETIME file_time;
  if (!SystemTimeToFileTime(&time, &file_time)) return INT64_MIN;
  const uint64_t ticks = (uint64_t{file_time.dwHighDateTime} << 32) | file_time.dwLowDateTime;
  return static_cast<int64_t>(ticks / 10000000) - INT64_C(11644473600);
}
inline SYSTEMTIME SystemTimeOf(int64_t seconds) {
  const uint64_t ticks = static_cast<uint64_t>(seconds + INT64_C(11644473600)) * 10000000;
  const FILETIME file_time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME time{};
  FileTimeToSystemTime(&file_time, &time);
  return time;
}

inline bool ReadUnderRulesOf(DYNAMIC_TIME_ZONE_INFORMATION& zone, WORD year, const SYSTEMTIME& utc,
                             TIME_ZONE_INFORMATION* rules, SYSTEMTIME* local) {
  return GetTimeZoneInformationForYear(year, &zone, rules) && SystemTimeToTzSpecificLocalTime(rules, &utc, local);
}

}  // namespace system_local_reading

inline bool SystemLocalReading(int64_t instant, struct tm* local) {
  using namespace system_local_reading;
  std::optional<DYNAMIC_TIME_ZONE_INFORMATION> zone = NamedZone();
  if (!zone) return false;
  const SYSTEMTIME utc = SystemTimeOf(instant);
  TIME_ZONE_INFORMATION rules;
  SYSTEMTIME reading;
  if (!ReadUnderRulesOf(*zone, utc.wYear, utc, &rules, &reading)) return false;
  if (reading.wYear != utc.wYear && !ReadUnderRulesOf(*zone, reading.wYear, utc, &rules, &reading)) return false;
  *local = CalendarFields(reading.wYear, reading.wMonth, reading.wDay, reading.wHour, reading.wMinute, reading.wSecond);
  const bool has_daylight = rules.DaylightDate.wMonth != 0 && rules.DaylightBias != rules.StandardBias;
  local->tm_isdst = has_daylight && SecondsOf(reading) - instant == -60L * (rules.Bias + rules.DaylightBias);
  return true;
}

#else

inline bool SystemLocalReading(int64_t instant, struct tm* local) {
  tzset();
  const time_t time = static_cast<time_t>(instant);
  return localtime_r(&time, local) != nullptr;
}

#endif
