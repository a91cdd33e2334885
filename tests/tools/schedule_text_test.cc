/*
 * Unit tests of the text forms of a schedule. They parse periods, week days and hour spans, and
 * print those values and frequencies back. Input that cannot be read must throw UsageError.
 */
#include "schedule_text.h"

#include <gtest/gtest.h>

#include "exit_status.h"

namespace zrcli {
namespace {

TEST(ParsePeriod, ReadsUnitsInOrder) {
  struct Case {
    const char* typed;
    unsigned seconds;
    const char* shown;
  };
  // Units run from weeks down to seconds: "1d2h30m" is 86400 + 7200 + 1800 = 95400 s. Output drops
  // zero units and never uses weeks, so "2w1d12h", 1339200 s, reads "15d12h".
  const Case cases[] = {
      {"1h", 3600, "1h"}, {"1d2h30m", 95400, "1d2h30m"}, {"90m", 5400, "90m"},
      {"45s", 45, "45s"}, {"1D", 86400, "1d"},           {"0d1s", 1, "1s"},
      {"1w", 604800, "7d"}, {"2w1d12h", 1339200, "15d12h"},
  };
  for (const Case& c : cases) {
    repeter_jour period = ParsePeriod(c.typed);
    EXPECT_EQ(period.GetSec(), c.seconds) << c.typed;
    EXPECT_EQ(PeriodText(period), c.shown) << c.typed;
  }
}

TEST(ParsePeriod, RefusesWhatIsNotAPeriod) {
  // "3551w" (2147644800 s) and "24856d" (2147558400 s) each just exceed 2147483647 seconds. Units
  // out of order or repeated, a part without a unit and a zero total are refused as well.
  for (const char* typed : {"", "0h", "h", "1", "1h1d", "1h1h", "1d1w", "3551w", "-1h", "1 h", "24856d", "1x"}) {
    EXPECT_THROW(ParsePeriod(typed), UsageError) << typed;
  }
}

TEST(ParseWeekDays, ReadsNamesAndNone) {
  EXPECT_EQ(WeekDaysText(ParseWeekDays("sat,sun")), "sat,sun");
  // Full day names in any case are accepted, and output lists days from mon to sun whatever the
  // input order.
  EXPECT_EQ(WeekDaysText(ParseWeekDays("Sunday,MON")), "mon,sun");
  EXPECT_EQ(WeekDaysText(ParseWeekDays("none")), "none");
  semaine week = ParseWeekDays("wed");
  // wed sets day 4 of CheckOutDay and not day 7.
  EXPECT_EQ(week.CheckOutDay(4), 1);
  EXPECT_EQ(week.CheckOutDay(7), 0);
  for (const char* typed : {"", "sat,,sun", "sam", "sat;sun"}) EXPECT_THROW(ParseWeekDays(typed), UsageError) << typed;
  EXPECT_EQ(WeekDaysText(OtherWeekDays(ParseWeekDays("mon,fri"))), "tue,wed,thu,sat,sun");
}

TEST(ParseHourSpan, ReadsSpansAcrossMidnight) {
  // The end may come before the start, crossing midnight, and output always shows seconds.
  EXPECT_EQ(HourSpanText(ParseHourSpan("22:00-06:00")), "22:00:00-06:00:00");
  EXPECT_EQ(HourSpanText(ParseHourSpan("12:00-13:59:59")), "12:00:00-13:59:59");
  EXPECT_EQ(HourSpanText(ParseHourSpan("none")), "none");
  for (const char* typed : {"22:00", "22:00-", "25:00-06:00", "22:60-06:00", "10:00-10:00", "a-b", "1:2:3:4-5:6"}) {
    EXPECT_THROW(ParseHourSpan(typed), UsageError) << typed;
  }
}

TEST(FrequencyText, NamesEveryType) {
  struct Case {
    FREQUENCE frequency;
    const char* shown;
  };
  // The default FREQUENCE reads "once", while one built with zero and empty arguments reads
  // "none".
  const Case cases[] = {
      {FREQUENCE(), "once"},
      {FREQUENCE(0, 0, repeter_jour(0, 1, 0, 0), repeter_mois()), "every 1h"},
      {FREQUENCE(0, 1, repeter_jour(1, 0, 0, 0), repeter_mois()), "every 1d and at start-up"},
      {FREQUENCE(0, 0, repeter_jour(), repeter_mois(3)), "every 3 months"},
      {FREQUENCE(0, 1, repeter_jour(), repeter_mois()), "at start-up"},
      {FREQUENCE(0, 0, repeter_jour(), repeter_mois()), "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(FrequencyText(c.frequency), c.shown);
}

}  // namespace
}  // namespace zrcli
