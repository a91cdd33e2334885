/*
 * Checks the answers of OKRepeterMois and OKRepeterJour, which give 1 for a moment on the task's
 * grid and 0 off it, in every zone of kZones. The grid is the start plus whole periods: months
 * counted across years for monthly tasks, clock time for intra-day ones. A period of zero never
 * matches. The last test checks in chosen zones that the grid agrees with runs found by
 * GetAddedFreeTime.
 */
#include <gtest/gtest.h>

#include "engine_test_support.h"

using namespace engine_test;

namespace {

// A local time as text, with the match value expected there.
struct MatchCase {
  const char* when;
  int expected;
};

using Repetition = EveryZone;

// Months are counted from the start across the year: January 2007 is ten months on, a whole number
// of periods, so it matches; February 2007 is eleven and does not. A second off, a day off or any
// time before the start gives 0.
TEST_P(Repetition, MonthlyMatchesWholePeriodsOfMonthsCountedAcrossYears) {
  const CTaskConfig task = TaskFrom("15/03/2006 10:00:00", EveryMonths(2), NothingExcluded());
  const MatchCase cases[] = {
      {"15/03/2006 10:00:00", 1}, {"15/05/2006 10:00:00", 1}, {"15/04/2006 10:00:00", 0},
      {"15/05/2006 10:00:01", 0}, {"16/05/2006 10:00:00", 0}, {"15/01/2006 10:00:00", 0},
      {"15/01/2007 10:00:00", 1}, {"15/02/2007 10:00:00", 0}, {"15/05/2007 10:00:00", 1},
      {"15/04/2007 10:00:00", 0}, {"15/11/2005 10:00:00", 0},
  };
  for (const MatchCase& c : cases) EXPECT_EQ(task.OKRepeterMois(Local(c.when)), c.expected) << c.when;
}

TEST_P(Repetition, MonthlyWithoutPeriodNeverMatches) {
  const CTaskConfig task = TaskFrom("15/03/2006 10:00:00", EveryMonths(0), NothingExcluded());
  EXPECT_EQ(task.OKRepeterMois(Local("15/03/2006 10:00:00")), 0);
}

// 17/03 00:30 is 384 whole hours on and matches; 01:00 is half a period off and 28/02 is before
// the start, so both give 0.
TEST_P(Repetition, IntraDayMatchesWholePeriodsOfClockTime) {
  const CTaskConfig hourly = TaskFrom("01/03/2006 00:30:00", EverySeconds(3600), NothingExcluded());
  const MatchCase cases[] = {
      {"01/03/2006 00:30:00", 1}, {"01/03/2006 01:30:00", 1}, {"17/03/2006 00:30:00", 1},
      {"05/11/2006 13:30:00", 1}, {"01/03/2006 00:30:01", 0}, {"01/03/2006 01:00:00", 0},
      {"28/02/2006 23:30:00", 0}, {"01/03/2005 00:30:00", 0},
  };
  for (const MatchCase& c : cases) EXPECT_EQ(hourly.OKRepeterJour(Local(c.when)), c.expected) << c.when;
}

TEST_P(Repetition, DailyKeepsItsClockTimeAcrossClockChanges) {
  const CTaskConfig daily = TaskFrom("01/03/2006 10:00:00", EverySeconds(86400), NothingExcluded());
  for (const char* when : {"27/03/2006 10:00:00", "03/04/2006 10:00:00", "30/10/2006 10:00:00",
                           "02/01/2007 10:00:00", "30/10/2006 11:00:00"}) {
    // Each 10:00 reading expects 1, before and after the clock changes; the 11:00 reading is an
    // hour off the daily grid and expects 0.
    EXPECT_EQ(daily.OKRepeterJour(Local(when)), std::string(when).find("11:00") == std::string::npos ? 1 : 0)
        << when;
  }
}

TEST_P(Repetition, BothPassesOfTheRepeatedHourMatchAnHourlyTask) {
  struct Case {
    const char* zone;
    const char* repeated;
  };
  const Case cases[] = {{"Europe/Paris", "29/10/2006 02:30:00"},
                        {"America/New_York", "29/10/2006 01:30:00"},
                        {"Australia/Sydney", "02/04/2006 02:30:00"}};
  for (const Case& c : cases) {
    // Each case runs only under its own zone; other zones check nothing here.
    if (std::string(c.zone) != GetParam()) continue;
    const CTaskConfig hourly = TaskFrom("01/03/2006 00:30:00", EverySeconds(3600), NothingExcluded());
    EXPECT_EQ(hourly.OKRepeterJour(Local(c.repeated)), 1);
    // Both instants that show the repeated reading are expected to match.
    EXPECT_EQ(hourly.OKRepeterJour(LocalSecondPass(c.repeated)), 1);
  }
}

TEST_P(Repetition, IntraDayWithoutPeriodNeverMatches) {
  const CTaskConfig task = TaskFrom("01/03/2006 00:30:00", EverySeconds(0), NothingExcluded());
  EXPECT_EQ(task.OKRepeterJour(Local("01/03/2006 00:30:00")), 0);
}

INSTANTIATE_TEST_SUITE_P(Zones, Repetition, ::testing::ValuesIn(kZones), ZoneName);

// The grid OKRepeterJour answers about is the one the runs keep, where a
// summer time gives way to a new standard offset and where a start lies
// in a gap: a moment on it is a run the search finds when asked a second
// before.
TEST(RepetitionGrid, IntraDayGridIsTheOneTheRunsKeep) {
  struct GridCase {
    const char* zone;
    const char* start;
    const char* when;
    int expected;
  };
  const GridCase cases[] = {
      {"Africa/Casablanca", "20/08/2018 00:30:00", "02/09/2018 00:30:00", 1},
      {"Africa/Casablanca", "20/08/2018 00:30:00", "01/09/2018 23:30:00", 0},
      {"Africa/Casablanca", "01/09/2018 00:30:00", "02/09/2018 00:30:00", 1},
      {"Africa/Casablanca", "20/08/2018 00:30:00", "29/10/2018 01:30:00", 1},
      {"Africa/Casablanca", "20/08/2018 00:30:00", "29/10/2018 00:30:00", 0},
      {"Pacific/Apia", "01/12/2011 10:00:00", "31/12/2011 10:00:00", 1},
      {"Pacific/Apia", "31/12/2011 10:00:00", "01/01/2012 10:00:00", 1},
      {"Europe/Moscow", "27/03/2011 02:30:00", "28/03/2011 02:30:00", 1},
      {"Europe/Moscow", "27/03/2011 02:30:00", "28/03/2011 03:30:00", 0},
  };
  for (const GridCase& c : cases) {
    // Zones the system does not know are skipped.
    if (!ScopedTz::Known(c.zone)) continue;
    ScopedTz zone(c.zone);
    const CTaskConfig daily = TaskFrom(c.start, EverySeconds(86400), NothingExcluded());
    const CTime when = Local(c.when);
    EXPECT_EQ(daily.OKRepeterJour(when), c.expected) << c.zone << " " << c.start << " at " << c.when;
    // A moment on the grid is a run, so a search a second before it answers 1; off the grid it
    // must answer something else.
    EXPECT_EQ(daily.GetAddedFreeTime(1, when - CTimeSpan(1)) == 1, c.expected == 1) << c.zone << " at " << c.when;
  }
}

}  // namespace
