#include "platform/win32/year_clock_rules.h"

#include "platform/time_zone.h"

namespace zrsched {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int kDaysPerWeek = 7;
constexpr int kLastOccurrence = 5;

int64_t DayNumber(int year, int month, int day) {
  struct tm date = {};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  return SecondsOfUtcFields(date) / kSecondsPerDay;
}

int WeekdayOf(int64_t day_number) {
  struct tm date;
  UtcClockFields(day_number * kSecondsPerDay, &date);
  return date.tm_wday;
}

// The day of the month of the rule's change: its date itself when it names
// a year, otherwise the wDay-th wDayOfWeek of the month, 5 meaning the last.
int DayOfChange(const SYSTEMTIME& rule, int year) {
  if (rule.wYear != 0) return rule.wDay;
  const int64_t first_of_month = DayNumber(year, rule.wMonth, 1);
  const int64_t days_in_month = DayNumber(year, rule.wMonth + 1, 1) - first_of_month;
  const int first_match = 1 + (rule.wDayOfWeek - WeekdayOf(first_of_month) + kDaysPerWeek) % kDaysPerWeek;
  int day = first_match + kDaysPerWeek * (rule.wDay - 1);
  while (rule.wDay >= kLastOccurrence && day > days_in_month) day -= kDaysPerWeek;
  return day;
}

// Milliseconds since 1970 UTC at which the rule changes the clocks, its
// time of day being read with the offset in force before the change.
int64_t ChangeInstant(const SYSTEMTIME& rule, int year, long offset_before) {
  struct tm reading = {};
  reading.tm_year = year - 1900;
  reading.tm_mon = rule.wMonth - 1;
  reading.tm_mday = DayOfChange(rule, year);
  reading.tm_hour = rule.wHour;
  reading.tm_min = rule.wMinute;
  reading.tm_sec = rule.wSecond;
  return (SecondsOfUtcFields(reading) - offset_before) * 1000 + rule.wMilliseconds;
}

// The system's biases are minutes west of UTC.
long OffsetOfBias(LONG bias, LONG extra_bias) { return -(long{bias} + extra_bias) * 60; }

}  // namespace

YearClockRules RulesOfYear(const TIME_ZONE_INFORMATION& zone, int year) {
  YearClockRules rules = {};
  rules.standard_offset = OffsetOfBias(zone.Bias, zone.StandardBias);
  rules.daylight_offset = OffsetOfBias(zone.Bias, zone.DaylightBias);
  rules.has_daylight = zone.DaylightDate.wMonth != 0 && zone.StandardDate.wMonth != 0;
  if (rules.has_daylight) {
    rules.daylight_starts = ChangeInstant(zone.DaylightDate, year, rules.standard_offset);
    rules.daylight_ends = ChangeInstant(zone.StandardDate, year, rules.daylight_offset);
  }
  return rules;
}

bool InDaylightTime(const YearClockRules& rules, int64_t instant) {
  if (!rules.has_daylight) return false;
  const int64_t at = instant * 1000;
  if (rules.daylight_starts < rules.daylight_ends) return at >= rules.daylight_starts && at < rules.daylight_ends;
  return at < rules.daylight_ends || at >= rules.daylight_starts;
}

}  // namespace zrsched
