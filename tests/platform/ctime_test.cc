/*
 * Tests how CTime builds an instant from local calendar fields under a time zone that ScopedTz
 * sets for each test. Out-of-range fields must normalise as mktime does, and results that do not
 * fit in 32 bits give -1. The getters read local fields back, with Sunday as day 1, and arithmetic
 * is done in whole seconds. The daylight flag and clock changes decide how skipped and repeated
 * hours are read. Expected instants are written as UTC readings through Utc, so each case shows
 * the offset that the zone applied.
 */
#include "zrsched/ctime.h"

#include <gtest/gtest.h>

#include "platform/time_zone.h"
#include "support/calendar_fields.h"
#include "support/scoped_tz.h"

namespace {

// Seconds since 1970 of a UTC calendar reading.
int64_t Utc(int year, int month, int day, int hour, int minute, int second) {
  return zrsched::SecondsOfUtcFields(CalendarFields(year, month, day, hour, minute, second));
}

}  // namespace

TEST(CTime, NormalisesFieldsOutOfRangeAsMktimeDoes) {
  ScopedTz tz("Europe/Paris");
  struct Case {
    int year, month, day;
    int want_year, want_month, want_day;
  };
  const Case cases[] = {
      {2006, 13, 1, 2007, 1, 1},   // month 13 is January of the next year
      {2006, 0, 1, 2005, 12, 1},   // month 0 is December of the year before
      {2006, 12, 1, 2006, 12, 1},
      {2006, 4, 31, 2006, 5, 1},   // day 31 of a 30-day month
      {2008, 2, 30, 2008, 3, 1},   // leap year February
      {2006, 3, 0, 2006, 2, 28},
  };
  for (const Case& c : cases) {
    // Hour 10 is far from any clock change, so normalising the date never moves the hour. For
    // example, day 0 of March 2006 becomes 28 February, because 2006 is not a leap year.
    const CTime t(c.year, c.month, c.day, 10, 0, 0);
    EXPECT_EQ(t.GetYear(), c.want_year) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(t.GetMonth(), c.want_month) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(t.GetDay(), c.want_day) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(t.GetHour(), 10);
  }
}

TEST(CTime, FieldsBeyondThirtyTwoBitsGiveMinusOne) {
  ScopedTz tz("UTC");
  // Valid 32-bit instants run from December 1901 to 2038-01-19 03:14:07 UTC, which is exactly
  // INT32_MAX. So 2040, 1901-01-01 and year 0 all fall outside that range and give -1.
  EXPECT_EQ(CTime(2040, 1, 1, 0, 0, 0).GetTime(), -1);
  EXPECT_EQ(CTime(0, 0, 0, 0, 0, 0).GetTime(), -1);
  EXPECT_EQ(CTime(1901, 1, 1, 0, 0, 0).GetTime(), -1);
  EXPECT_EQ(CTime(2038, 1, 19, 3, 14, 7).GetTime(), INT32_MAX);
  EXPECT_EQ(CTime(1970, 1, 1, 0, 0, 0).GetTime(), 0);
}

TEST(CTime, BreaksIntoLocalFieldsWithSundayAsDayOne) {
  ScopedTz tz("Europe/Paris");
  const CTime sunday(2006, 3, 5, 14, 30, 45);
  EXPECT_EQ(sunday.GetDayOfWeek(), 1);
  EXPECT_EQ(sunday.GetMinute(), 30);
  EXPECT_EQ(sunday.GetSecond(), 45);
  // 11 March 2006 is a Saturday, giving 7, and 6 March is a Monday, giving 2.
  EXPECT_EQ(CTime(2006, 3, 11, 0, 0, 0).GetDayOfWeek(), 7);
  EXPECT_EQ(CTime(2006, 3, 6, 0, 0, 0).GetDayOfWeek(), 2);
  // Paris is UTC+1 in March before the change, so 14:30:45 local time is 13:30:45 UTC.
  EXPECT_EQ(sunday.GetTime(), Utc(2006, 3, 5, 13, 30, 45));
}

TEST(CTime, ArithmeticIsInSeconds) {
  ScopedTz tz("UTC");
  const CTime start(2006, 3, 1, 0, 0, 0);
  const CTime later = start + 3600;
  EXPECT_EQ((later - start).GetTotalSeconds(), 3600);
  // Subtracting the later time from the earlier one gives a negative span instead of failing.
  EXPECT_EQ((start - later).GetTotalSeconds(), -3600);
  EXPECT_LT(start, later);
  EXPECT_EQ(later - CTimeSpan(3600), start);
  // In UTC, one hour after midnight reads back as hour 1.
  EXPECT_EQ(later.GetHour(), 1);
}

TEST(CTime, DaylightFlagZeroReadsTheFieldsAsStandardTime) {
  // Paris summer time is UTC+2. With flag -1, the zone reads 10:00 as summer time, which is 08:00
  // UTC. With flag 0, the fields are read as UTC+1, which is 09:00 UTC. The two differ by 3600
  // seconds.
  ScopedTz tz("Europe/Paris");
  // In summer the standard-time reading lies one hour after the zone's own.
  EXPECT_EQ((CTime(2006, 7, 1, 10, 0, 0, 0) - CTime(2006, 7, 1, 10, 0, 0, -1)).GetTotalSeconds(), 3600);
  // In winter both readings agree.
  EXPECT_EQ(CTime(2006, 1, 10, 10, 0, 0, 0), CTime(2006, 1, 10, 10, 0, 0, -1));
}

TEST(CTime, AcrossTheSpringChangeTheSkippedHourReadsForward) {
  ScopedTz tz("Europe/Paris");
  // 26 March 2006: clocks go from 02:00 to 03:00.
  const CTime before(2006, 3, 26, 1, 59, 59);
  const CTime skipped(2006, 3, 26, 2, 30, 0);
  const CTime after(2006, 3, 26, 3, 0, 0);
  // 01:59:59 is still winter time (UTC+1), which is 00:59:59 UTC.
  EXPECT_EQ(before.GetTime(), Utc(2006, 3, 26, 0, 59, 59));
  EXPECT_EQ(after.GetTime(), Utc(2006, 3, 26, 1, 0, 0));
  EXPECT_EQ(skipped.GetTime(), Utc(2006, 3, 26, 1, 30, 0));
  EXPECT_EQ(skipped.GetHour(), 3);
  EXPECT_EQ(skipped.GetMinute(), 30);
}

TEST(CTime, AcrossTheAutumnChangeTheRepeatedHourGivesTheEarlierInstant) {
  ScopedTz tz("Europe/Paris");
  // 29 October 2006: clocks go back from 03:00 to 02:00, so 02:30 occurs twice.
  EXPECT_EQ(CTime(2006, 10, 29, 2, 30, 0).GetTime(), Utc(2006, 10, 29, 0, 30, 0));
  // Flag 0 picks the standard-time 02:30 (UTC+1), which is 01:30 UTC and one hour after the
  // default summer reading at 00:30 UTC.
  EXPECT_EQ(CTime(2006, 10, 29, 2, 30, 0, 0).GetTime(), Utc(2006, 10, 29, 1, 30, 0));
  // 03:00 comes after the change, so it is standard time and gives 02:00 UTC.
  EXPECT_EQ(CTime(2006, 10, 29, 3, 0, 0).GetTime(), Utc(2006, 10, 29, 2, 0, 0));
}

TEST(CTime, RepeatedHourDoesNotDependOnWhatWasBuiltBefore) {
  ScopedTz tz("Europe/Paris");
  const int64_t earlier = Utc(2006, 10, 29, 0, 30, 0);
  // The primers include summer and winter instants and explicit flag 0 and flag 1 builds of the
  // repeated 02:30. The default build must still give the earlier instant after each of them.
  const CTime primers[] = {CTime(2006, 7, 1, 12, 0, 0), CTime(2006, 12, 1, 12, 0, 0),
                           CTime(2006, 10, 29, 2, 30, 0, 0), CTime(2006, 10, 29, 2, 30, 0, 1)};
  for (const CTime& primer : primers) {
    // Each primer must be a real conversion, so that the check which follows runs after a
    // successful build.
    ASSERT_NE(primer.GetTime(), -1);
    EXPECT_EQ(CTime(2006, 10, 29, 2, 30, 0).GetTime(), earlier) << "after building " << primer.GetTime();
  }
}

TEST(CTime, SouthernZonesChangeTheOtherWay) {
  // Sydney is UTC+11 in summer and UTC+10 in standard time. In March the repeated 02:30 takes the
  // earlier, summer reading: 02:30 minus 11 hours is 15:30 UTC on the 25th.
  ScopedTz tz("Australia/Sydney");
  // 26 March 2006: clocks go back from 03:00 to 02:00; 29 October 2006 forward.
  EXPECT_EQ(CTime(2006, 3, 26, 2, 30, 0).GetTime(), Utc(2006, 3, 25, 15, 30, 0));
  // In October 02:30 is skipped, so it reads forward as 03:30 summer time, which is 16:30 UTC on
  // the 28th.
  const CTime skipped(2006, 10, 29, 2, 30, 0);
  EXPECT_EQ(skipped.GetHour(), 3);
  EXPECT_EQ(skipped.GetTime(), Utc(2006, 10, 28, 16, 30, 0));
}

TEST(CTime, FormatUsesLocalFields) {
  ScopedTz tz("America/New_York");
  // Format writes out the same local fields that were used to build the time, not UTC ones.
  EXPECT_EQ(CTime(2006, 3, 5, 14, 30, 0).Format("%d/%m/%Y %H:%M:%S"), "05/03/2006 14:30:00");
}
