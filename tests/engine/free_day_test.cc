/*
 * Checks CTaskConfig::GetFreeTime, run in every zone of kZones. From the task's DateHour it finds
 * the first day that is not excluded. It sets the message to "" on success and to "Error" when
 * every weekday is excluded. Each case builds a task from a start time, its exclusions and an
 * optional holiday of the task's own.
 */
#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "zrsched/sched_config.h"

using namespace engine_test;

namespace {

struct FreeDayCase {
  const char* name;
  const char* start;
  EXCLUSIONS exclusions;
  const char* holiday;
  const char* expected;
};

using FreeDay = EveryZone;

TEST_P(FreeDay, FirstAllowedDayOfTheStartWeek) {
  // Default EXCLUSIONS exclude the week-end, so a Saturday start moves to Monday's midnight. An
  // allowed day answers its own midnight even when the start is later that day. After an hour span
  // the answer is one second past the span's end.
  const FreeDayCase cases[] = {
      {"Saturday start", "04/03/2006 10:00:00", EXCLUSIONS(), nullptr, "06/03/2006 00:00:00"},
      {"weekday start", "08/03/2006 10:00:00", EXCLUSIONS(), nullptr, "08/03/2006 00:00:00"},
      {"own holiday on the start date", "06/03/2006 10:00:00", EXCLUSIONS(), "06/03/2006", "07/03/2006 00:00:00"},
      {"after a span", "03/03/2006 10:00:00", Excluding(ne_pas_entre(8, 0, 0, 12, 0, 0), semaine()), nullptr,
       "03/03/2006 12:00:01"},
      {"after a span crossing midnight", "06/03/2006 10:00:00", Excluding(ne_pas_entre(22, 0, 0, 6, 0, 0), semaine()),
       nullptr, "07/03/2006 06:00:01"},
      {"span crossing midnight into the week-end", "03/03/2006 10:00:00",
       Excluding(ne_pas_entre(22, 0, 0, 6, 0, 0), semaine()), nullptr, "06/03/2006 06:00:01"},
      {"29 February", "28/02/2008 10:00:00", Excluding(NoHours(), semaine(0, 0, 0, 1, 1, 1, 1)), nullptr,
       "03/03/2008 00:00:00"},
  };
  for (const FreeDayCase& c : cases) {
    CTaskConfig task;
    task.DateHour = c.start;
    task.Exclus = c.exclusions;
    if (c.holiday) AddHoliday(task, c.holiday);
    // The message starts out non-empty, which shows that GetFreeTime clears it.
    CString message = "left over";
    EXPECT_EQ(task.GetFreeTime(message), Local(c.expected)) << c.name;
    EXPECT_EQ(message, "") << c.name;
  }
}

TEST_P(FreeDay, WholeWeekExcludedGivesErrorAndTheStart) {
  CTaskConfig task;
  task.DateHour = "04/03/2006 10:00:00";
  task.Exclus = Excluding(NoHours(), EveryWeekDay());
  CString message;
  // With every weekday excluded, the start itself comes back with the error.
  EXPECT_EQ(task.GetFreeTime(message), Local("04/03/2006 10:00:00"));
  EXPECT_EQ(message, "Error");
}

TEST_P(FreeDay, OnlyTheTasksOwnHolidaysCount) {
  CSchedConfig settings;
  strListDate holidays;
  holidays.AddTail("06/03/2006");
  settings.SetHolidayList(holidays);
  CSchedConfig* previous = CTaskConfig::s_pSchedConfig;
  CTaskConfig::s_pSchedConfig = &settings;
  CTaskConfig task;
  task.DateHour = "06/03/2006 10:00:00";
  task.GlobalHolidaysFlag = 1;
  AddHoliday(task, "07/03/2006");
  CString message;
  // The scheduler-wide 6 March holiday leaves 6 March allowed. The task's own 7 March moves the
  // second answer to 8 March.
  EXPECT_EQ(task.GetFreeTime(message), Local("06/03/2006 00:00:00"));
  task.DateHour = "07/03/2006 10:00:00";
  EXPECT_EQ(task.GetFreeTime(message), Local("08/03/2006 00:00:00"));
  CTaskConfig::s_pSchedConfig = previous;
}

// Days are whole 86400-second steps, so across a clock change the day found
// is an hour off the base's clock time.
TEST_P(FreeDay, DaysAreRealDaysAcrossTheSpringChange) {
  struct Case {
    const char* zone;
    const char* start;
    const char* expected;
  };
  const Case cases[] = {{"Europe/Paris", "25/03/2006 10:00:00", "27/03/2006 01:00:00"},
                        {"America/New_York", "01/04/2006 10:00:00", "03/04/2006 01:00:00"},
                        {"Australia/Sydney", "28/10/2006 10:00:00", "30/10/2006 01:00:00"},
                        {"UTC", "25/03/2006 10:00:00", "27/03/2006 00:00:00"}};
  for (const Case& c : cases) {
    // Only the case for the zone the suite is running in is checked. In Paris, two whole days of
    // 86400 seconds from Saturday's midnight cross the lost hour and read 01:00 on Monday. UTC has
    // no change and reads 00:00.
    if (std::string(c.zone) != GetParam()) continue;
    CTaskConfig task;
    task.DateHour = c.start;
    CString message;
    EXPECT_EQ(task.GetFreeTime(message), Local(c.expected));
  }
}

TEST_P(FreeDay, EmptyDateHourStartsAtTimeMinusOne) {
  const CTaskConfig task;
  CString message;
  // An empty DateHour gives CTime(-1), and the message is still cleared.
  EXPECT_EQ(task.GetFreeTime(message), CTime(-1));
  EXPECT_EQ(message, "");
}

INSTANTIATE_TEST_SUITE_P(Zones, FreeDay, ::testing::ValuesIn(kZones), ZoneName);

}  // namespace
