#include "platform/time_zone.h"

#include <gtest/gtest.h>

#include "support/calendar_fields.h"
#include "support/scoped_tz.h"
#include "support/system_local_reading.h"

namespace {

using zrsched::LocalClockFields;
using zrsched::InstantOfFlaggedReading;
using zrsched::SecondsOfUtcFields;
using zrsched::UtcClockFields;
using zrsched::UtcOffsetOf;

TEST(UtcClockFields, ReadAndWriteKnownInstants) {
  struct Case {
    int64_t instant;
    int year, month, day, hour, minute, second;
    int weekday, day_of_year;
  };
  const Case cases[] = {
      {0, 1970, 1, 1, 0, 0, 0, 4, 0},
      {-1, 1969, 12, 31, 23, 59, 59, 3, 364},
      {951782400, 2000, 2, 29, 0, 0, 0, 2, 59},      // a century that is a leap year
      {-2203891200, 1900, 3, 1, 0, 0, 0, 4, 59},     // one that is not
      {4107542399, 2100, 2, 28, 23, 59, 59, 0, 58},  // nor is this one
      {2147483647, 2038, 1, 19, 3, 14, 7, 2, 18},
      {-2147483648, 1901, 12, 13, 20, 45, 52, 5, 346},
      {1143340200, 2006, 3, 26, 2, 30, 0, 0, 84},
      {-62135596800, 1, 1, 1, 0, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    struct tm fields;
    ASSERT_TRUE(UtcClockFields(c.instant, &fields)) << c.instant;
    const struct tm want = CalendarFields(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(fields.tm_year, want.tm_year) << c.instant;
    EXPECT_EQ(fields.tm_mon, want.tm_mon) << c.instant;
    EXPECT_EQ(fields.tm_mday, want.tm_mday) << c.instant;
    EXPECT_EQ(fields.tm_hour, want.tm_hour) << c.instant;
    EXPECT_EQ(fields.tm_min, want.tm_min) << c.instant;
    EXPECT_EQ(fields.tm_sec, want.tm_sec) << c.instant;
    EXPECT_EQ(fields.tm_wday, c.weekday) << c.instant;
    EXPECT_EQ(fields.tm_yday, c.day_of_year) << c.instant;
    EXPECT_EQ(fields.tm_isdst, 0) << c.instant;
    EXPECT_EQ(SecondsOfUtcFields(want), c.instant) << c.instant;
  }
}

// Every day of four centuries either side of 1970 reads back as itself and
// follows the day before on the calendar.
TEST(UtcClockFields, EveryDayFollowsTheOneBefore) {
  constexpr int64_t kDay = 86400;
  struct tm before;
  ASSERT_TRUE(UtcClockFields(-146097 * kDay - kDay, &before));
  for (int64_t day = -146097; day <= 146097; ++day) {
    const int64_t instant = day * kDay + 43200;
    struct tm fields;
    ASSERT_TRUE(UtcClockFields(instant, &fields));
    ASSERT_EQ(SecondsOfUtcFields(fields), instant);
    ASSERT_EQ(fields.tm_wday, (before.tm_wday + 1) % 7) << day;
    const bool new_month = fields.tm_mday == 1;
    ASSERT_EQ(new_month || fields.tm_mday == before.tm_mday + 1, true) << day;
    ASSERT_EQ(fields.tm_yday, fields.tm_mon == 0 && new_month ? 0 : before.tm_yday + 1) << day;
    before = fields;
  }
}

TEST(UtcClockFields, OutOfRangeFieldsAreCarriedAsMktimeCarriesThem) {
  struct Case {
    struct tm fields;
    int64_t instant;
  };
  const Case cases[] = {
      {CalendarFields(2006, 13, 1, 0, 0, 0), 1167609600},     // month 13: January of the next year
      {CalendarFields(2006, 0, 1, 0, 0, 0), 1133395200},      // month 0: December of the year before
      {CalendarFields(2006, -23, 1, 0, 0, 0), 1072915200},    // two years back, to January
      {CalendarFields(2006, 4, 31, 0, 0, 0), 1146441600},     // 31 April is 1 May
      {CalendarFields(2006, 3, 0, 0, 0, 0), 1141084800},      // day 0: the last of February
      {CalendarFields(2006, 3, 26, 24, 60, -1), 1143421199},  // hours, minutes and seconds carried too
  };
  for (const Case& c : cases) EXPECT_EQ(SecondsOfUtcFields(c.fields), c.instant) << c.instant;
}

TEST(UtcClockFields, YearsBeyondTheFieldsAreRefused) {
  struct tm fields;
  EXPECT_FALSE(UtcClockFields(INT64_C(70000000000000000), &fields));
  EXPECT_FALSE(UtcClockFields(INT64_C(-70000000000000000), &fields));
}

// The offset read back from local fields is the one the zone has in force,
// in whole hours, half hours and quarter hours, either side of its changes.
TEST(UtcOffsetOf, LocalFieldsShowTheZonesOffset) {
  struct Case {
    const char* zone;
    int64_t instant;
    long offset;
  };
  const Case cases[] = {
      {"Europe/Paris", 1143334799, 3600},        // 26 March 2006, 00:59:59 UTC
      {"Europe/Paris", 1143334800, 7200},        // 01:00:00 UTC, the clocks go forward
      {"America/New_York", 1162098000, -14400},  // 29 October 2006, 05:00 UTC
      {"America/New_York", 1162101600, -18000},
      {"Australia/Lord_Howe", 1143900000, 39600},  // 1 April 2006: half an hour of daylight
      {"Australia/Lord_Howe", 1143990000, 37800},
      {"Pacific/Chatham", 1262304000, 49500},  // 1 January 2010
      {"UTC", 1262304000, 0},
  };
  for (const Case& c : cases) {
    ScopedTz zone(c.zone);
    struct tm local;
    ASSERT_TRUE(LocalClockFields(c.instant, &local)) << c.zone;
    EXPECT_EQ(UtcOffsetOf(local, c.instant), c.offset) << c.zone << " at " << c.instant;
  }
}

struct ZoneYear {
  const char* zone;
  int year;
};

// Years with and without summer time, with changes of standard offset, with
// summer time of half an hour and across the turn of the year.
constexpr ZoneYear kZoneYears[] = {
    {"Europe/Paris", 1996},        {"Europe/Paris", 2006},      {"America/New_York", 2006},
    {"Australia/Lord_Howe", 2006}, {"Europe/Moscow", 2011},     {"Europe/Moscow", 2014},
    {"America/Sao_Paulo", 2019},   {"Europe/Dublin", 2006},     {"Asia/Pyongyang", 2015},
    {"UTC", 2006},
};

bool SameReading(const struct tm& a, const struct tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
         a.tm_min == b.tm_min && a.tm_sec == b.tm_sec && a.tm_isdst == b.tm_isdst;
}

// The reading that the system shows at an instant, read with the daylight
// flag it shows with it, names an instant at which the system shows that
// same reading: the instant itself, or, in an hour that a change of
// standard offset repeats, the other one.
TEST(InstantOfFlaggedReading, NamesAnInstantThatShowsTheReading) {
  for (const ZoneYear& c : kZoneYears) {
    if (!ScopedTz::Known(c.zone)) continue;
    ScopedTz zone(c.zone);
    const int64_t start = SecondsOfUtcFields(CalendarFields(c.year, 1, 1, 0, 0, 0));
    int mismatches = 0;
    for (int64_t instant = start; instant < start + 366 * 86400; instant += 97 * 60) {
      struct tm reading;
      ASSERT_TRUE(SystemLocalReading(instant, &reading)) << c.zone << " at " << instant;
      const int64_t answer = InstantOfFlaggedReading(reading);
      struct tm shown = {};
      if ((answer == -1 || !SystemLocalReading(answer, &shown) || !SameReading(shown, reading)) &&
          ++mismatches <= 3) {
        ADD_FAILURE() << c.zone << " at " << instant << " (daylight " << reading.tm_isdst << "): " << answer;
      }
    }
    EXPECT_EQ(mismatches, 0) << c.zone << " " << c.year;
  }
}

// On Linux, where the library reads with the C library's zone rules, a
// reading with either flag, in a skipped hour too, names the instant that
// the C library's mktime gives it.
#ifndef _WIN32
TEST(InstantOfFlaggedReading, AgreesWithTheCLibrary) {
  for (const ZoneYear& c : kZoneYears) {
    ScopedTz zone(c.zone);
    int mismatches = 0;
    for (int minute = 0; minute < 366 * 24 * 60; minute += 97) {
      for (const int daylight : {0, 1}) {
        struct tm fields = CalendarFields(c.year, 1, 1, 0, minute, 0);
        fields.tm_isdst = daylight;
        struct tm for_mktime = fields;
        const int64_t expected = mktime(&for_mktime);
        const int64_t answer = InstantOfFlaggedReading(fields);
        if (answer != expected && ++mismatches <= 3) {
          ADD_FAILURE() << c.zone << " " << c.year << " minute " << minute << " daylight " << daylight << ": "
                        << answer << " instead of " << expected;
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << c.zone << " " << c.year;
  }
}
#endif

}  // namespace
