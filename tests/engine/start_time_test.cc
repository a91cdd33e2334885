/*
 * Checks the start-time helpers of CTaskConfig: how GetSetTime splits DateHour into numbers, the
 * date text GetDateFromTime gives, how OKDate and DateAfterNow compare an instant with the start,
 * and the IsExclusionHours and IsChaqueDemarage flags. Apart from the parsing test, every test is
 * parameterised by INSTANTIATE_TEST_SUITE_P at the end, so each one runs once for each zone in
 * kZones.
 */
#include <gtest/gtest.h>

#include "engine_test_support.h"

using namespace engine_test;

namespace {

struct StartFieldsCase {
  const char* date_hour;
  int year, month, day, hour, minute, second;
};

// Each field is read with atoi at a fixed offset, so a non-digit there gives 0 and a missing part
// gives 0. For example, in "5/3/2006 14:30:45" the day reads "5/" as 5, the month reads "/2" as 0,
// the year reads "06 1" as 6, and the hour, minute and second offsets land on ':' or past the end,
// giving 0.
TEST(GetSetTime, ReadsTheFixedPositionsAsAtoiDoes) {
  const StartFieldsCase cases[] = {
      {"05/03/2006 14:30", 2006, 3, 5, 14, 30, 0},
      {"05/03/2006 14:30:45", 2006, 3, 5, 14, 30, 45},
      {"", 0, 0, 0, 0, 0, 0},
      {"05/03/2006", 2006, 3, 5, 0, 0, 0},
      {"5/3/2006 14:30:45", 6, 0, 5, 0, 0, 0},
      {"xx-03-2006T14h30:45", 2006, 3, 0, 14, 30, 45},
      {"31/12/1999 23:59:5", 1999, 12, 31, 23, 59, 5},
  };
  for (const StartFieldsCase& c : cases) {
    // A fresh task for each case, so no case sees the DateHour of the one before it.
    CTaskConfig task;
    task.DateHour = c.date_hour;
    // The -1 presets make a field that GetSetTime left unwritten fail against the expected values,
    // zeros included.
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    task.GetSetTime(year, month, day, hour, minute, second);
    EXPECT_EQ(year, c.year) << c.date_hour;
    EXPECT_EQ(month, c.month) << c.date_hour;
    EXPECT_EQ(day, c.day) << c.date_hour;
    EXPECT_EQ(hour, c.hour) << c.date_hour;
    EXPECT_EQ(minute, c.minute) << c.date_hour;
    EXPECT_EQ(second, c.second) << c.date_hour;
  }
}

using StartTime = EveryZone;

// Day and month are padded to two digits. The instants sit at midnight, at noon and one second
// before a year boundary, so a shift of the date by a zone offset would show.
TEST_P(StartTime, DateTextHasTwoDigitDayAndMonth) {
  const CTaskConfig task;
  EXPECT_EQ(task.GetDateFromTime(Local("01/01/2000 00:00:00")), "01/01/2000");
  EXPECT_EQ(task.GetDateFromTime(Local("31/12/1999 23:59:59")), "31/12/1999");
  EXPECT_EQ(task.GetDateFromTime(Local("05/03/2006 12:00:00")), "05/03/2006");
  EXPECT_EQ(task.GetDateFromTime(Local("25/12/2006 00:00:00")), "25/12/2006");
}

struct OkDateCase {
  int mode;
  const char* a;
  const char* b;
  int expected;
};

// With the start at 10:00:00, in these cases mode -1 gives 1 when the start lies between the two
// instants, ends included. Mode 0 gives 1 when the start is not after the second instant. Modes 1
// to 3 give 1 when the second instant is not after the start. Modes 5 and -2 give 0. DateAfterNow
// gives 1 when the start is at or after its argument.
TEST_P(StartTime, OkDateComparesTheStartByMode) {
  CTaskConfig task;
  task.DateHour = "15/03/2006 10:00:00";
  const char* start = "15/03/2006 10:00:00";
  const char* before = "15/03/2006 09:59:59";
  const char* after = "15/03/2006 10:00:01";
  const OkDateCase cases[] = {
      {-1, start, start, 1}, {-1, before, start, 1}, {-1, start, after, 1}, {-1, after, after, 0},
      {-1, before, before, 0}, {0, before, after, 1}, {0, before, start, 1}, {0, before, before, 0},
      {1, before, start, 1}, {1, before, after, 0}, {2, before, before, 1}, {2, before, start, 1},
      {2, before, after, 0}, {3, before, before, 1}, {3, before, start, 1}, {3, before, after, 0},
      {5, before, start, 0}, {-2, before, start, 0},
  };
  for (const OkDateCase& c : cases) {
    EXPECT_EQ(task.OKDate(c.mode, Local(c.a), Local(c.b)), c.expected) << c.mode << " " << c.a << " " << c.b;
  }
  EXPECT_EQ(task.DateAfterNow(Local(start)), 1);
  EXPECT_EQ(task.DateAfterNow(Local(before)), 1);
  EXPECT_EQ(task.DateAfterNow(Local(after)), 0);
}

// With no DateHour the start is CTime(-1). So DateAfterNow(-1) is 1 and DateAfterNow(0) is 0, and
// OKDate mode 1 with a second instant of -1 gives 1.
TEST_P(StartTime, EmptyDateHourStartsAtTimeMinusOne) {
  const CTaskConfig task;
  EXPECT_EQ(task.OKDate(1, CTime(0), CTime(-1)), 1);
  EXPECT_EQ(task.DateAfterNow(CTime(-1)), 1);
  EXPECT_EQ(task.DateAfterNow(CTime(0)), 0);
}

// A start in the hour repeated by a backward change names its first pass. OKDate accepts
// Local(start), while the second pass from LocalSecondPass already lies after the start. Only the
// case whose zone matches the current parameter runs.
TEST_P(StartTime, StartInTheRepeatedHourIsItsEarlierInstant) {
  struct Case {
    const char* zone;
    const char* start;
  };
  const Case cases[] = {{"Europe/Paris", "29/10/2006 02:30:00"},
                        {"America/New_York", "29/10/2006 01:30:00"},
                        {"Australia/Sydney", "02/04/2006 02:30:00"}};
  for (const Case& c : cases) {
    if (std::string(c.zone) != GetParam()) continue;
    CTaskConfig task;
    task.DateHour = c.start;
    EXPECT_EQ(task.OKDate(1, CTime(0), Local(c.start)), 1);
    EXPECT_EQ(task.DateAfterNow(LocalSecondPass(c.start)), 0);
  }
}

// 1 means no span is in force: both by default and when both ends are equal (10:00:00 to
// 10:00:00). A span crossing midnight, or one of a single second, gives 0.
TEST_P(StartTime, ExclusionHoursIsOneWithoutASpan) {
  CTaskConfig task;
  EXPECT_EQ(task.IsExclusionHours(), 1);
  task.Exclus.Hours = ne_pas_entre(22, 0, 0, 6, 0, 0);
  EXPECT_EQ(task.IsExclusionHours(), 0);
  task.Exclus.Hours = ne_pas_entre(10, 0, 0, 10, 0, 0);
  EXPECT_EQ(task.IsExclusionHours(), 1);
  task.Exclus.Hours = ne_pas_entre(10, 0, 0, 10, 0, 1);
  EXPECT_EQ(task.IsExclusionHours(), 0);
}

// FREQUENCE(1, 1, ...) sets the flag so that the task counts as run at every start. A startupFlag
// of 2 is not taken as set.
TEST_P(StartTime, StartupFlagIsReported) {
  CTaskConfig task;
  EXPECT_EQ(task.IsChaqueDemarage(), 0);
  task.Freq = FREQUENCE(1, 1, repeter_jour(), repeter_mois());
  EXPECT_EQ(task.IsChaqueDemarage(), 1);
  task.Freq.startupFlag = 2;
  EXPECT_EQ(task.IsChaqueDemarage(), 0);
}

// ZoneName gives each instance its zone's name, and GetParam returns that zone inside the tests.
INSTANTIATE_TEST_SUITE_P(Zones, StartTime, ::testing::ValuesIn(kZones), ZoneName);

}  // namespace
