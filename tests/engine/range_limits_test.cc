#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine_test_support.h"

using namespace engine_test;

// Inputs at the ends of their 32-bit ranges, and times at the ends of the
// range a time holds. The sanitizer build runs these to show that no sum
// overflows on the way.

namespace {

constexpr unsigned kHugeMonths[] = {0x7FFFFFF4u, 0x7FFFFFFFu};

// A first occurrence thousands of millennia on lies past what a time holds
// and past the ten-year search: the answer is the search's end, 0.
TEST(RangeLimits, HugeMonthPeriodsAnswerAsTheSearchEnd) {
  ScopedTz zone("Europe/Paris");
  struct Case {
    const char* start;
    EXCLUSIONS exclusions;
    const char* now;
  };
  const Case cases[] = {
      {"15/12/2006 10:00:00", NothingExcluded(), "20/01/2007 00:00:00"},
      {"15/12/2006 10:00:00", NothingExcluded(), "20/12/2006 00:00:00"},
      {"31/12/2037 23:00:00", NothingExcluded(), "31/12/2037 23:30:00"},
      {"15/99/9999 99:99:99", NothingExcluded(), "19/01/2038 04:14:07"},
      // Before a start on a Saturday, excluded: the search runs from its month.
      {"16/12/2006 10:00:00", Excluding(NoHours(), semaine()), "01/12/2006 00:00:00"},
  };
  for (unsigned months : kHugeMonths) {
    for (const Case& c : cases) {
      const CTaskConfig task = TaskFrom(c.start, EveryMonths(months), c.exclusions);
      EXPECT_EQ(task.GetAddedFreeTime(2, Local(c.now)), 0) << c.start << " every " << months;
    }
  }
}

// The timer counts months in 32 bits, wrapping: a month sum that wraps to
// the most negative month names no time (-1); one that wraps to a small
// month names that month of the start year.
TEST(RangeLimits, TimerMonthSumsWrapInThirtyTwoBits) {
  ScopedTz zone("Europe/Paris");
  const CTime now = Local("20/01/2007 00:00:00");
  const CTaskConfig to_most_negative = TaskFrom("15/12/2006 10:00:00", EveryMonths(0x7FFFFFF4u), NothingExcluded());
  EXPECT_EQ(to_most_negative.GetTimer(2, now), static_cast<unsigned>(-1 - int64_t{now.GetTime()}));
  const CTaskConfig to_month_before = TaskFrom("15/12/2006 10:00:00", EveryMonths(0xFFFFFFFFu), NothingExcluded());
  EXPECT_EQ(to_month_before.GetTimer(2, now), static_cast<unsigned>(Seconds(now, Local("15/11/2006 10:00:00"))));
}

// Fields that no time can hold, however the others would normalise them.
TEST(RangeLimits, TimeFieldsAtTheIntegerLimitsGiveMinusOne) {
  ScopedTz zone("Europe/Paris");
  for (int daylight : {-1, 0}) {
    EXPECT_EQ(CTime(INT_MIN, 1, 1, 0, 0, 0, daylight).GetTime(), -1);
    EXPECT_EQ(CTime(2006, INT_MIN, 1, 0, 0, 0, daylight).GetTime(), -1);
    EXPECT_EQ(CTime(INT_MAX, INT_MAX, 1, 0, 0, 0, daylight).GetTime(), -1);
    EXPECT_EQ(CTime(INT_MAX, 13, INT_MAX, INT_MAX, INT_MAX, INT_MAX, daylight).GetTime(), -1);
    EXPECT_EQ(CTime(2006, 1, INT_MIN, INT_MIN, INT_MIN, INT_MIN, daylight).GetTime(), -1);
  }
}

// Every member near the ends of its range, one at a time, through every
// member of the engine: no free-time answer lies before now.
TEST(RangeLimits, ExtremeMembersGiveNoAnswerBeforeNow) {
  ScopedTz zone("Europe/Paris");
  const unsigned extremes[] = {0u, 1u, 59u, 60u, 86399u, 0x7FFFFFF4u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
  const char* const starts[] = {"06/03/2006 10:00:00", "99/99/9999 99:99:99", "-9/-9/-999 -9:-9:-9",
                                "13/12/1901 21:45:52", "19/01/2038 04:14:07"};
  const __time32_t nows[] = {INT_MIN, -1, 0, 1141639200, INT_MAX};
  std::vector<CTaskConfig> tasks;
  for (const char* start : starts) {
    for (unsigned value : extremes) {
      tasks.push_back(TaskFrom(start, EverySeconds(value), Excluding(ne_pas_entre(value, 0, 0, 1, 0, 0))));
      tasks.push_back(TaskFrom(start, EveryMonths(value), Excluding(ne_pas_entre(0, 0, 0, 0, 0, value))));
      const FREQUENCE every_member(0, 0, repeter_jour(value, value, value, value), repeter_mois(value));
      tasks.push_back(TaskFrom(start, every_member,
                               Excluding(ne_pas_entre(value, value, value, 2, 0, 0), semaine(value, 0, 0, 0, 0, 0, 1))));
    }
  }
  for (const CTaskConfig& task : tasks) {
    for (__time32_t seconds : nows) {
      const CTime now(seconds);
      for (int type : {1, 2}) {
        EXPECT_GE(task.GetAddedFreeTime(type, now), 0) << task.DateHour.GetString() << " at " << seconds;
      }
      for (unsigned type : {0u, 1u, 2u}) task.GetTimer(type, now);
      task.Exclusion(now);
      task.OKRepeterJour(now);
      task.OKRepeterMois(now);
    }
    CString message;
    task.GetFreeTime(message);
  }
}

// Past 03:14:07 UTC on 19 January 2038 no time exists: a candidate there
// ends the search as its bound does, rather than wrapping to 1901.
TEST(RangeLimits, CandidatesPastTheLastTimeEndTheSearch) {
  ScopedTz zone("Europe/Paris");
  const CTaskConfig hourly =
      TaskFrom("01/07/2037 00:00:00", EverySeconds(3600), Excluding(ne_pas_entre(4, 0, 0, 5, 59, 59)));
  EXPECT_EQ(hourly.GetAddedFreeTime(1, Local("19/01/2038 03:57:27")), 0);
  EXPECT_EQ(hourly.GetAddedFreeTime(1, Local("18/01/2038 03:57:27")), 7353);

  CTaskConfig weekdays_excluded;
  weekdays_excluded.DateHour = "18/01/2038 10:00:00";
  weekdays_excluded.Exclus = Excluding(NoHours(), semaine(1, 1, 1, 1, 1, 0, 0));
  CString message;
  EXPECT_EQ(weekdays_excluded.GetFreeTime(message), Local("18/01/2038 10:00:00"));
  EXPECT_EQ(message, "Error");
}

}  // namespace
