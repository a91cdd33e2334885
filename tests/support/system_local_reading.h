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
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "support/calendar_fields.h"

namespace system_local_reading {

// The system's list of zones, looked up at run time: the 32-bit import
// libraries of MinGW-w64 do not carry it.
inline DWORD EnumZone(DWORD index, DYNAMIC_TIME_ZONE_INFORMATION* zone) {
  using Enumerate = DWORD(WINAPI*)(DWORD, PDYNAMIC_TIME_ZONE_INFORMATION);
  static const auto enumerate = reinterpret_cast<Enumerate>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("advapi32.dll"), "EnumDynamicTimeZoneInformation")));
  return enumerate ? enumerate(index, zone) : ERROR_PROC_NOT_FOUND;
}

inline std::optional<DYNAMIC_TIME_ZONE_INFORMATION> NamedZone(const std::string& name) {
  DYNAMIC_TIME_ZONE_INFORMATION zone;
  for (DWORD i = 0; EnumZone(i, &zone) == ERROR_SUCCESS; ++i) {
    std::string key;
    for (const WCHAR* c = zone.TimeZoneKeyName; *c != 0; ++c) key += static_cast<char>(*c);
    if (key == name) return zone;
  }
  return std::nullopt;
}

// The rules the system states for the named zone in year; null when it has
// none. Kept once read: reading them takes long.
inline const TIME_ZONE_INFORMATION* ZoneRules(const std::string& name, WORD year) {
  static std::map<std::pair<std::string, WORD>, std::optional<TIME_ZONE_INFORMATION>> known;
  auto [slot, added] = known.try_emplace({name, year});
  if (added) {
    std::optional<DYNAMIC_TIME_ZONE_INFORMATION> zone = NamedZone(name);
    TIME_ZONE_INFORMATION rules;
    if (zone && GetTimeZoneInformationForYear(year, &*zone, &rules)) slot->second = rules;
  }
  return slot->second ? &*slot->second : nullptr;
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

inline const TIME_ZONE_INFORMATION* ReadUnderRulesOf(const std::string& zone, WORD year, const SYSTEMTIME& utc,
                                                     SYSTEMTIME* local) {
  const TIME_ZONE_INFORMATION* rules = ZoneRules(zone, year);
  return rules && SystemTimeToTzSpecificLocalTime(rules, &utc, local) ? rules : nullptr;
}

}  // namespace system_local_reading

inline bool SystemLocalReading(int64_t instant, struct tm* local) {
  using namespace system_local_reading;
  const char* zone = std::getenv("ZRSCHED_TIME_ZONE");
  if (!zone) return false;
  const SYSTEMTIME utc = SystemTimeOf(instant);
  SYSTEMTIME reading;
  const TIME_ZONE_INFORMATION* rules = ReadUnderRulesOf(zone, utc.wYear, utc, &reading);
  // The rules of a year are those of its local clock.
  if (rules && reading.wYear != utc.wYear) rules = ReadUnderRulesOf(zone, reading.wYear, utc, &reading);
  if (!rules) return false;
  *local = CalendarFields(reading.wYear, reading.wMonth, reading.wDay, reading.wHour, reading.wMinute, reading.wSecond);
  const bool has_daylight = rules->DaylightDate.wMonth != 0 && rules->DaylightBias != rules->StandardBias;
  local->tm_isdst = has_daylight && SecondsOf(reading) - instant == -60L * (rules->Bias + rules->DaylightBias);
  return true;
}

#else

inline bool SystemLocalReading(int64_t instant, struct tm* local) {
  tzset();
  const time_t time = static_cast<time_t>(instant);
  return localtime_r(&time, local) != nullptr;
}

#endif
