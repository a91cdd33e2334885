/*
 * Checks CTaskConfig::Exclusion, which answers 1 for an excluded local time and 0 otherwise, in
 * every zone of kZones. The cases cover the default exclusion of the week-end, hour spans that
 * include both ends or cross midnight, the task's own holidays, and the global flag. That flag
 * switches to the scheduler-wide list reached through s_pSchedConfig.
 */
#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "zrsched/sched_config.h"

using namespace engine_test;

namespace {

// Points s_pSchedConfig at a settings object of the test's own and puts the
// previous pointer back afterwards.
class ScopedSchedulerSettings {
 public:
  // Saving the static pointer before replacing it lets the destructor put it back, so later tests
  // see the settings they had before.
  explicit ScopedSchedulerSettings(CSchedConfig* settings) : previous_(CTaskConfig::s_pSchedConfig) {
    CTaskConfig::s_pSchedConfig = settings;
  }
  ~ScopedSchedulerSettings() { CTaskConfig::s_pSchedConfig = previous_; }

 private:
  CSchedConfig* previous_;
};

struct ExclusionCase {
  const char* when;
  int expected;
};

void ExpectExclusions(const CTaskConfig& task, std::initializer_list<ExclusionCase> cases) {
  // The time text follows a failed expectation so the failing case is named.
  for (const ExclusionCase& c : cases) EXPECT_EQ(task.Exclusion(Local(c.when)), c.expected) << c.when;
}

using Exclusion = EveryZone;

TEST_P(Exclusion, DefaultTaskExcludesWeekEndsWhateverTheHour) {
  CTaskConfig task;
  task.DateHour = "01/03/2006 08:00:00";
  // 4 and 5 March 2006 are a Saturday and a Sunday. A task whose exclusions are left at their
  // defaults is excluded at every hour of both days and at no hour of the days after.
  ExpectExclusions(task, {{"04/03/2006 00:00:00", 1},
                          {"04/03/2006 12:00:00", 1},
                          {"05/03/2006 23:59:59", 1},
                          {"06/03/2006 00:00:00", 0},
                          {"06/03/2006 12:00:00", 0},
                          {"10/03/2006 23:59:59", 0}});
}

TEST_P(Exclusion, SpanOfTheDayIncludesBothEnds) {
  CTaskConfig task;
  task.Exclus = Excluding(ne_pas_entre(8, 0, 0, 12, 0, 0));
  // 07:59:59 and 12:00:01 fall just outside the span, while its two ends are excluded.
  ExpectExclusions(task, {{"06/03/2006 07:59:59", 0},
                          {"06/03/2006 08:00:00", 1},
                          {"06/03/2006 12:00:00", 1},
                          {"06/03/2006 12:00:01", 0}});
}

TEST_P(Exclusion, SpanCrossingMidnightExcludesBothSides) {
  CTaskConfig task;
  task.Exclus = Excluding(ne_pas_entre(22, 0, 0, 6, 0, 0));
  // A span from 22:00 to 06:00 wraps past midnight, so both the late evening and the early morning
  // of the next day are excluded.
  ExpectExclusions(task, {{"06/03/2006 23:30:00", 1},
                          {"06/03/2006 22:00:00", 1},
                          {"07/03/2006 06:00:00", 1},
                          {"07/03/2006 03:00:00", 1},
                          {"07/03/2006 06:00:01", 0},
                          {"07/03/2006 21:59:59", 0}});
}

TEST_P(Exclusion, OwnHolidaysExcludeTheWholeDay) {
  CTaskConfig task;
  task.Exclus = NothingExcluded();
  AddHoliday(task, "29/02/2008");
  AddHoliday(task, "25/12/2006");
  // Each holiday covers its date in that year only: 25/12/2007 is not excluded by 25/12/2006.
  ExpectExclusions(task, {{"29/02/2008 00:00:00", 1},
                          {"29/02/2008 23:59:59", 1},
                          {"28/02/2008 23:59:59", 0},
                          {"01/03/2008 00:00:00", 0},
                          {"25/12/2006 10:00:00", 1},
                          {"25/12/2007 10:00:00", 0}});
}

TEST_P(Exclusion, GlobalFlagReadsOnlyTheSchedulerWideList) {
  CSchedConfig settings;
  strListDate holidays;
  holidays.AddTail("14/07/2006");
  settings.SetHolidayList(holidays);
  ScopedSchedulerSettings scoped(&settings);
  CTaskConfig task;
  task.Exclus = NothingExcluded();
  AddHoliday(task, "15/08/2006");
  task.GlobalHolidaysFlag = 1;
  // Any flag other than 0, here 1 or 7, reads only the scheduler-wide list, so the task's own 15
  // August stops excluding. With the flag at 0, only the task's own list is read.
  ExpectExclusions(task, {{"14/07/2006 10:00:00", 1}, {"15/08/2006 10:00:00", 0}});
  task.GlobalHolidaysFlag = 7;
  ExpectExclusions(task, {{"14/07/2006 10:00:00", 1}, {"15/08/2006 10:00:00", 0}});
  task.GlobalHolidaysFlag = 0;
  ExpectExclusions(task, {{"14/07/2006 10:00:00", 0}, {"15/08/2006 10:00:00", 1}});
}

// A pointer set back to null is created again at the next test: see the
// scheduler-wide holiday tests, which run that in a process of its own.
TEST_P(Exclusion, CallersSchedulerSettingsWithoutHolidaysExcludeNoDate) {
  CSchedConfig settings;
  ScopedSchedulerSettings first(&settings);
  CTaskConfig task;
  task.Exclus = NothingExcluded();
  task.GlobalHolidaysFlag = 1;
  EXPECT_EQ(task.Exclusion(Local("14/07/2006 10:00:00")), 0);
}

TEST_P(Exclusion, WeekDayOrHoursWinBeforeHolidays) {
  CTaskConfig task;
  task.Exclus = Excluding(ne_pas_entre(12, 0, 0, 13, 0, 0), semaine(1, 0, 0, 0, 0, 0, 0));
  // Monday 6 March is excluded by its weekday and Tuesday 7 March by the holiday. On the Wednesday
  // only the 12:00 to 13:00 span excludes.
  AddHoliday(task, "07/03/2006");
  ExpectExclusions(task, {{"06/03/2006 08:00:00", 1},
                          {"07/03/2006 08:00:00", 1},
                          {"08/03/2006 12:30:00", 1},
                          {"08/03/2006 14:00:00", 0}});
}

INSTANTIATE_TEST_SUITE_P(Zones, Exclusion, ::testing::ValuesIn(kZones), ZoneName);

}  // namespace
