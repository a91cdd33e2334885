/*
 * Checks the scheduling records through their query methods. It covers which repeat kind a
 * FREQUENCE reports, the period in seconds of a daily repeat, whether a time of day falls in an
 * excluded span, which week days are excluded, exact date matching, and that EXCLUSIONS copies own
 * their lists. Time checks run with the zone pinned by ScopedTz, so local times built with CTime
 * do not depend on the machine.
 */
#include "zrsched/schedule_records.h"

#include <gtest/gtest.h>

#include "support/scoped_tz.h"

TEST(FREQUENCE, TypeIsTheFirstTestThatHolds) {
  struct Case {
    FREQUENCE freq;
    unsigned type;
    int at_startup;
  };
  // The type comes from ordered checks. A first argument of exactly 1 wins even with the second at
  // 1, and a day repeat wins over startup. With neither, a second argument of 1 gives
  // FREQ_AT_STARTUP, and a 2 in either place counts as unset.
  const Case cases[] = {
      {FREQUENCE(), FREQ_ONCE, 0},
      {FREQUENCE(0, 1, repeter_jour(0, 0, 0, 0), repeter_mois(0)), FREQ_AT_STARTUP, 1},
      {FREQUENCE(1, 1, repeter_jour(0, 0, 0, 0), repeter_mois(0)), FREQ_ONCE, 1},
      {FREQUENCE(0, 0, repeter_jour(0, 0, 0, 0), repeter_mois(0)), FREQ_NONE, 0},
      {FREQUENCE(2, 0, repeter_jour(0, 0, 0, 0), repeter_mois(0)), FREQ_NONE, 0},
      {FREQUENCE(0, 1, repeter_jour(0, 1, 0, 0), repeter_mois(3)), FREQ_DAY_REPEAT, 1},
      {FREQUENCE(0, 2, repeter_jour(0, 0, 0, 0), repeter_mois(3)), FREQ_MONTH_REPEAT, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.freq.GetFreqType(), c.type) << c.freq.onceFlag << "," << c.freq.startupFlag;
    EXPECT_EQ(c.freq.IsChaqueDemarage(), c.at_startup);
  }
  // FREQ_NONE has all 32 bits set.
  EXPECT_EQ(FREQ_NONE, 0xFFFFFFFFu);
}

TEST(repeter_jour, PeriodInSecondsWrapsAtThirtyTwoBits) {
  // 1 day, 2 h, 3 min and 4 s give 86400 + 7200 + 180 + 4 = 93784.
  EXPECT_EQ(repeter_jour(1, 2, 3, 4).GetSec(), 93784u);
  EXPECT_EQ(repeter_jour(0, 0, 0, 0).IsRepeter_jour(), 0);
  EXPECT_EQ(repeter_jour(0, 0, 0, 1).IsRepeter_jour(), 1);
  // 50000 × 86400 = 4,320,000,000 exceeds 2^32, so GetSec keeps it modulo 2^32, which is
  // 25,032,704, the same wrap as the unsigned product on the right.
  EXPECT_EQ(repeter_jour(50000, 0, 0, 0).GetSec(), 50000u * 86400u);
  EXPECT_EQ(FREQUENCE(0, 0, repeter_jour(0, 1, 0, 0), repeter_mois(2)).GetMois(), 2u);
  EXPECT_EQ(repeter_mois(0).IsRepeter_mois(), 0);
}

TEST(ne_pas_entre, SpanIncludesBothEndsAndMayCrossMidnight) {
  ScopedTz tz("Europe/Paris");
  struct Case {
    ne_pas_entre span;
    int hour, minute, second;
    int excluded;
  };
  // The night span crosses midnight; both ends count as excluded, and one second past either end
  // does not.
  const ne_pas_entre night(22, 0, 0, 6, 0, 0);
  const ne_pas_entre morning(8, 0, 0, 12, 0, 0);
  // Equal ends exclude nothing, not even that very time.
  const ne_pas_entre nothing(10, 0, 0, 10, 0, 0);
  const Case cases[] = {
      {night, 23, 30, 0, 1},  {night, 22, 0, 0, 1},    {night, 6, 0, 0, 1},   {night, 3, 0, 0, 1},
      {night, 6, 0, 1, 0},    {night, 21, 59, 59, 0},  {morning, 8, 0, 0, 1}, {morning, 12, 0, 0, 1},
      {morning, 12, 0, 1, 0}, {morning, 7, 59, 59, 0}, {nothing, 10, 0, 0, 0}, {ne_pas_entre(), 0, 0, 0, 0},
      // toHour 24 normalises to midnight of the next day: later than any time of day.
      {ne_pas_entre(20, 0, 0, 24, 0, 0), 23, 59, 59, 1},
  };
  for (const Case& c : cases) {
    // The date plays no part, summer or winter.
    for (int month : {1, 7}) {
      EXPECT_EQ(c.span.CheckOutHour(CTime(2006, month, 15, c.hour, c.minute, c.second)), c.excluded)
          << c.span.fromHour << "-" << c.span.toHour << " at " << c.hour << ":" << c.minute << ":" << c.second;
    }
  }
}

TEST(semaine, DaysAreNumberedFromSunday) {
  const semaine weekend;  // Saturday and Sunday excluded
  // The index is the day number: 1 and 7 are excluded, and 0 and 8 lie outside the week and report
  // 0.
  const int expected[] = {0, 1, 0, 0, 0, 0, 0, 1, 0};
  for (unsigned day = 0; day <= 8; ++day) EXPECT_EQ(weekend.CheckOutDay(day), expected[day]) << day;
  // Arguments go Monday first, so the first one excludes day 2.
  const semaine monday_only(1, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(monday_only.CheckOutDay(2), 1);
  EXPECT_EQ(monday_only.CheckOutDay(1), 0);
  EXPECT_EQ(semaine(0, 0, 0, 0, 0, 2, 0).CheckOutDay(7), 0);  // only 1 counts as set
}

TEST(strListDate, ChecksDatesByteForByte) {
  strListDate dates;
  dates.AddTail("05/03/2006");
  // The stored empty entry still does not make an empty query match, and other dates match only in
  // exactly the same spelling.
  dates.AddTail("");
  EXPECT_EQ(dates.CheckDate("05/03/2006"), 1);
  EXPECT_EQ(dates.CheckDate("5/3/2006"), 0);
  EXPECT_EQ(dates.CheckDate(""), 0);
}

TEST(strListDate, InitListCopiesAndIgnoresNull) {
  strListDate dates;
  dates.AddTail("01/01/2006");
  // Null leaves the list untouched.
  dates.InitList(nullptr);
  EXPECT_EQ(dates.GetCount(), 1);
  CStringList source;
  source.AddTail("02/02/2006");
  source.AddTail("02/02/2006");
  // A real source replaces the old entry and keeps the duplicate: two entries, with the source's
  // head first.
  dates.InitList(&source);
  EXPECT_EQ(dates.GetCount(), 2);
  EXPECT_EQ(dates.GetHead(), "02/02/2006");
}

TEST(EXCLUSIONS, DefaultsExcludeWeekEndsAndCopiesAreDeep) {
  EXCLUSIONS original;
  EXPECT_EQ(original.CheckOutDay(1), 1);
  EXPECT_EQ(original.CheckOutDay(7), 1);
  EXPECT_EQ(original.CheckOutDay(4), 0);
  original.GetFetesStruct()->AddTail("25/12/2006");
  original.GetHourStruct()->fromHour = 9;
  // Copy construction and assignment both copy the holiday list and the hours, so emptying the
  // original afterwards leaves each copy its entry.
  EXCLUSIONS copy(original);
  EXCLUSIONS assigned;
  assigned = original;
  original.GetFetesStruct()->RemoveAll();
  CString christmas("25/12/2006");
  EXPECT_EQ(copy.CheckFetes(christmas), 1);
  EXPECT_EQ(assigned.CheckFetes(christmas), 1);
  EXPECT_EQ(original.CheckFetes(christmas), 0);
  EXPECT_EQ(copy.Hours.fromHour, 9u);
}
