/*
 * Converts between seconds since 1970 and broken-down UTC calendar fields with Gregorian
 * arithmetic in 64 bits, independent of the C library's time zone. Days are counted in 400-year
 * eras beginning on 1 March, and floor division keeps instants before 1970 correct. UtcOffsetOf
 * reads local fields as if they were UTC and subtracts the true instant to get the zone's offset.
 */
#include <limits>

#include "platform/time_zone.h"

namespace zrsched {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kDaysPerEra = 146097;  // 400 Gregorian years
// Days from 1 March of year 0, where eras begin, to 1 January 1970.
constexpr int64_t kEraStartToEpoch = 719468;

// Rounds toward negative infinity, unlike plain division: FloorDiv(-1, 86400) is -1, so one second
// before 1970 falls on 31 December 1969, and FloorMod then gives 86399.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// Days since 1970 of a date, month 1-12. Years are counted from March so
// that the leap day ends each one.
int64_t DaysFromCivil(int64_t year, int month, int64_t day) {
  const int64_t march_year = month <= 2 ? year - 1 : year;
  const int64_t era = FloorDiv(march_year, 400);
  const int64_t year_of_era = march_year - era * 400;
  // (153*m+2)/5 counts the days before month m, with March as 0: March gives 0, April 31, May 61.
  const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  // Adds one day per fourth year and removes one per hundredth; the era handles the 400th. For 1
  // January 1970 (era 4, year 369, day 306) the total is 135080, and 4*146097 + 135080 - 719468 is
  // 0.
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * kDaysPerEra + day_of_era - kEraStartToEpoch;
}

struct CivilDate {
  int64_t year;
  int month;  // 1-12
  int day;
};

CivilDate CivilFromDays(int64_t days) {
  const int64_t from_era_start = days + kEraStartToEpoch;
  const int64_t era = FloorDiv(from_era_start, kDaysPerEra);
  const int64_t day_of_era = from_era_start - era * kDaysPerEra;
  // Removes the leap days counted in the day of the era to find the year within it, 0 to 399; the
  // /146096 term handles the era's last day.
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const int month = static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  // January and February belong to the March-based year before, so they add one to the calendar
  // year.
  return {year_of_era + era * 400 + (month <= 2), month, day};
}

}  // namespace

int64_t SecondsOfUtcFields(const struct tm& fields) {
  // Out-of-range months carry into the year first: tm_mon 13 is February of the next year, and -1
  // is December of the year before. Days and time fields are simply added as seconds, so they may
  // overflow freely.
  const int64_t carried_years = FloorDiv(fields.tm_mon, 12);
  const int month = static_cast<int>(FloorMod(fields.tm_mon, 12)) + 1;
  const int64_t days = DaysFromCivil(int64_t{fields.tm_year} + 1900 + carried_years, month, 1) + fields.tm_mday - 1;
  return days * kSecondsPerDay + int64_t{fields.tm_hour} * 3600 + int64_t{fields.tm_min} * 60 + fields.tm_sec;
}

bool UtcClockFields(int64_t instant, struct tm* fields) {
  const int64_t days = FloorDiv(instant, kSecondsPerDay);
  const int64_t second_of_day = FloorMod(instant, kSecondsPerDay);
  const CivilDate date = CivilFromDays(days);
  const int64_t years_from_1900 = date.year - 1900;
  // When tm_year cannot hold the year, fields is left untouched and the answer is false.
  if (years_from_1900 < std::numeric_limits<int>::min() || years_from_1900 > std::numeric_limits<int>::max()) {
    return false;
  }
  *fields = {};
  fields->tm_year = static_cast<int>(years_from_1900);
  fields->tm_mon = date.month - 1;
  fields->tm_mday = date.day;
  fields->tm_hour = static_cast<int>(second_of_day / 3600);
  fields->tm_min = static_cast<int>(second_of_day / 60 % 60);
  fields->tm_sec = static_cast<int>(second_of_day % 60);
  fields->tm_wday = static_cast<int>(FloorMod(days + 4, 7));  // 1 January 1970 was a Thursday
  fields->tm_yday = static_cast<int>(days - DaysFromCivil(date.year, 1, 1));
  return true;
}

// Positive east of UTC: a local reading of 10:00 at the instant that is 09:00 UTC gives 3600.
long UtcOffsetOf(const struct tm& local, int64_t instant) {
  return static_cast<long>(SecondsOfUtcFields(local) - instant);
}

}  // namespace zrsched
