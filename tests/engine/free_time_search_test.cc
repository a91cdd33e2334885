/*
 * Checks CTaskConfig::GetAddedFreeTime, which answers the seconds from now to the task's next
 * occurrence that is not excluded, or 0 when none is found. Type 1 repeats by a period of seconds
 * and type 2 by months. Other types, and periods of zero, answer 0. The EveryZone suites run in
 * every zone of kZones. Further tests set zones of their own to cover clock changes, changes of
 * standard offset and holiday lists spanning months.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine_test_support.h"
#include "zrsched/sched_config.h"

using namespace engine_test;

namespace {

// A search case: the task, now, and the answer either as a count of seconds
// or as the local time it points to.
struct SearchCase {
  const char* name;
  const char* start;
  FREQUENCE frequency;
  EXCLUSIONS exclusions;
  std::vector<const char*> holidays;
  // The type passed to GetAddedFreeTime: 1 for a period of seconds, 2 for months, and any other
  // value for the cases that expect 0.
  int type;
  const char* now;
  const char* points_to;
  // Used only when points_to is null.
  int seconds;
};

// With points_to set, the expected answer is the local distance to it. For example, 01/03/2006
// 08:00 to 10/03/2006 08:00 gives 9 * 86400 = 777600 in every zone of kZones, since none changes
// its clock in that span.
int Expected(const SearchCase& c) {
  if (c.points_to == nullptr) return c.seconds;
  return static_cast<int>(Seconds(Local(c.now), Local(c.points_to)));
}

void ExpectAnswers(const std::vector<SearchCase>& cases) {
  for (const SearchCase& c : cases) {
    CTaskConfig task = TaskFrom(c.start, c.frequency, c.exclusions);
    for (const char* holiday : c.holidays) AddHoliday(task, holiday);
    // The case name follows a failed expectation so the failing case can be found.
    EXPECT_EQ(task.GetAddedFreeTime(c.type, Local(c.now)), Expected(c)) << c.name;
  }
}

constexpr unsigned kDay = 86400;
const EXCLUSIONS kWeekEnds;  // the default: Saturday and Sunday

using FreeTimeSearch = EveryZone;

TEST_P(FreeTimeSearch, IntraDayRepetitionSkipsExcludedOccurrences) {
  // Lunch span: from 11:30 the hourly 12:00 and 13:00 fall in the span, so the answer is 14:00,
  // 9000 s away. Week-end: from Friday 19:00 the daily 18:00 next runs on Monday, 3 * 86400 - 3600
  // = 255600 s away. A start still ahead of now is itself the answer when it is allowed, and is
  // moved on by whole periods when it is not.
  ExpectAnswers({
      {"lunch span skipped", "01/03/2006 08:00:00", EverySeconds(3600), Excluding(ne_pas_entre(12, 0, 0, 13, 59, 59)),
       {}, 1, "01/03/2006 11:30:00", nullptr, 9000},
      {"start ahead and allowed", "10/03/2006 08:00:00", EverySeconds(3600), kWeekEnds, {}, 1,
       "01/03/2006 08:00:00", "10/03/2006 08:00:00", 0},
      {"start ahead on a Saturday", "04/03/2006 10:00:00", EverySeconds(kDay), kWeekEnds, {}, 1,
       "01/03/2006 08:00:00", "06/03/2006 10:00:00", 0},
      {"week-end skipped", "03/03/2006 18:00:00", EverySeconds(kDay), kWeekEnds, {}, 1, "03/03/2006 19:00:00",
       nullptr, 255600},
      {"span crossing midnight", "06/03/2006 00:00:00", EverySeconds(3600), Excluding(ne_pas_entre(22, 0, 0, 6, 0, 0)),
       {}, 1, "06/03/2006 21:30:00", "07/03/2006 07:00:00", 0},
      {"minutes across an eight-hour span", "06/03/2006 00:00:00", EverySeconds(60),
       Excluding(ne_pas_entre(9, 0, 0, 16, 59, 59)), {}, 1, "06/03/2006 08:59:30", "06/03/2006 17:00:00", 0},
      {"seconds across excluded week days", "06/03/2006 00:00:00", EverySeconds(1),
       Excluding(NoHours(), semaine(1, 1, 0, 1, 1, 1, 1)), {}, 1, "06/03/2006 12:00:00", "08/03/2006 00:00:00", 0},
      {"own holiday skipped", "01/03/2006 10:00:00", EverySeconds(kDay), NothingExcluded(), {"07/03/2006"}, 1,
       "06/03/2006 11:00:00", "08/03/2006 10:00:00", 0},
      {"29 February skipped", "01/02/2008 10:00:00", EverySeconds(kDay), NothingExcluded(), {"29/02/2008"}, 1,
       "28/02/2008 11:00:00", "01/03/2008 10:00:00", 0},
  });
}

// A holiday list covering every day from 7 March to 30 June 2006.
std::vector<std::string> SpringHolidays() {
  std::vector<std::string> days;
  const int month_days[] = {31, 30, 31, 30};
  for (int month = 3; month <= 6; ++month) {
    // March starts from the 7th and the other months from the 1st. month_days is indexed from
    // March, so month - 3 picks 31, 30, 31 or 30.
    for (int day = month == 3 ? 7 : 1; day <= month_days[month - 3]; ++day) {
      char text[32];
      std::snprintf(text, sizeof text, "%02d/%02d/2006", day, month);
      days.push_back(text);
    }
  }
  return days;
}

TEST_P(FreeTimeSearch, HolidaysCoveringMonthsAreSkippedWholeDays) {
  CTaskConfig task = TaskFrom("06/03/2006 00:00:00", EverySeconds(1), NothingExcluded());
  for (const std::string& day : SpringHolidays()) AddHoliday(task, day.c_str());
  const CTime now = Local("07/03/2006 12:00:00");
  // Every day from 7 March to 30 June is a holiday, so the every-second task next runs at the
  // midnight that starts 1 July.
  EXPECT_EQ(task.GetAddedFreeTime(1, now), Seconds(now, Local("01/07/2006 00:00:00")));
}

TEST_P(FreeTimeSearch, SchedulerWideHolidaysApplyWithTheGlobalFlag) {
  CSchedConfig settings;
  strListDate holidays;
  holidays.AddTail("07/03/2006");
  settings.SetHolidayList(holidays);
  CSchedConfig* previous = CTaskConfig::s_pSchedConfig;
  CTaskConfig::s_pSchedConfig = &settings;
  CTaskConfig task = TaskFrom("01/03/2006 10:00:00", EverySeconds(kDay), NothingExcluded());
  AddHoliday(task, "08/03/2006");
  // With the flag set, the scheduler-wide 7 March is skipped and the task's own 8 March is
  // ignored, so the daily 10:00 runs on 8 March.
  task.GlobalHolidaysFlag = 1;
  const CTime now = Local("06/03/2006 11:00:00");
  EXPECT_EQ(task.GetAddedFreeTime(1, now), Seconds(now, Local("08/03/2006 10:00:00")));
  // Type 2 with the task's zero months answers 0, whatever the holidays.
  EXPECT_EQ(task.GetAddedFreeTime(2, Local("01/03/2006 00:00:00")), 0);
  CTaskConfig::s_pSchedConfig = previous;
}

TEST_P(FreeTimeSearch, SearchEndsWithZeroPastTenYears) {
  // Exclusions that catch every occurrence answer 0, as do occurrences always on a Saturday or
  // always inside the span. 3285 days from 04/03/2006 reach 02/03/2015, two leap days short of
  // nine calendar years, and that occurrence is still found. A period of 4018 days lies past the
  // search and answers 0.
  ExpectAnswers({
      {"every week day excluded", "06/03/2006 00:00:00", EverySeconds(1), Excluding(NoHours(), EveryWeekDay()), {}, 1,
       "06/03/2006 12:00:00", nullptr, 0},
      {"daily inside the span", "06/03/2006 10:00:00", EverySeconds(kDay), Excluding(ne_pas_entre(9, 0, 0, 11, 0, 0)),
       {}, 1, "06/03/2006 12:00:00", nullptr, 0},
      {"weekly on Saturdays", "04/03/2006 10:00:00", EverySeconds(7 * kDay), kWeekEnds, {}, 1,
       "06/03/2006 12:00:00", nullptr, 0},
      {"whole day spanned", "06/03/2006 10:00:00", EverySeconds(60), Excluding(ne_pas_entre(0, 0, 0, 23, 59, 59)), {},
       1, "06/03/2006 12:00:00", nullptr, 0},
      {"nine years on is found", "04/03/2006 10:00:00", EverySeconds(3285 * kDay), kWeekEnds, {}, 1,
       "01/03/2006 00:00:00", "02/03/2015 10:00:00", 0},
      {"nine years on is found from a past start", "06/03/2006 10:00:00", EverySeconds(3285 * kDay), kWeekEnds, {},
       1, "06/03/2006 11:00:00", "04/03/2015 10:00:00", 0},
      {"eleven years on is past the search", "06/03/2006 10:00:00", EverySeconds(4018 * kDay), kWeekEnds, {}, 1,
       "06/03/2006 11:00:00", nullptr, 0},
      {"monthly inside the span", "15/03/2006 10:00:00", EveryMonths(1), Excluding(ne_pas_entre(9, 0, 0, 11, 0, 0)),
       {}, 2, "20/03/2006 00:00:00", nullptr, 0},
      {"monthly, start ahead inside the span", "15/03/2006 10:00:00", EveryMonths(1),
       Excluding(ne_pas_entre(9, 0, 0, 11, 0, 0)), {}, 2, "01/03/2006 00:00:00", nullptr, 0},
  });
}

TEST_P(FreeTimeSearch, OtherTypesAndZeroPeriodsGiveZero) {
  // Types 0 and 3 and an unknown type answer 0 whatever the period. Type 1 with zero seconds, or
  // with the period of the case named negative seconds, also answers 0, and so does type 2 with
  // zero months.
  ExpectAnswers({
      {"once", "01/03/2006 10:00:00", FREQUENCE(), NothingExcluded(), {}, 0, "01/03/2006 08:00:00", nullptr, 0},
      {"at start-up", "01/03/2006 10:00:00", EverySeconds(60), NothingExcluded(), {}, 3, "01/03/2006 08:00:00",
       nullptr, 0},
      {"unknown type", "01/03/2006 10:00:00", EverySeconds(60), NothingExcluded(), {}, -1, "01/03/2006 08:00:00",
       nullptr, 0},
      {"zero seconds", "01/03/2006 10:00:00", EverySeconds(0), NothingExcluded(), {}, 1, "01/03/2006 08:00:00",
       nullptr, 0},
      {"negative seconds", "01/03/2006 10:00:00", FREQUENCE(0, 0, repeter_jour(0, 0, 0, 0x80000000u), repeter_mois()),
       NothingExcluded(), {}, 1, "01/03/2006 08:00:00", nullptr, 0},
      {"zero months", "01/03/2006 10:00:00", EveryMonths(0), NothingExcluded(), {}, 2, "01/03/2006 08:00:00", nullptr,
       0},
  });
}

TEST_P(FreeTimeSearch, MonthlyRepetitionSkipsExcludedMonths) {
  // Monthly occurrences keep the start's day and clock time. A day the month lacks rolls over: 31
  // February 2006 runs on 3 March, 31 April on 1 May, and 29 February 2009 on 1 March. Periods
  // count from the start month, so every two months from March 2006 gives May 2007 after April
  // 2007. 15 April 2006, whether a holiday or a Saturday, moves the run to 15 May.
  ExpectAnswers({
      {"next month", "15/03/2006 10:00:00", EveryMonths(1), NothingExcluded(), {}, 2, "10/05/2006 00:00:00",
       "15/05/2006 10:00:00", 0},
      {"passed in now's month", "15/03/2006 10:00:00", EveryMonths(1), NothingExcluded(), {}, 2,
       "20/05/2006 00:00:00", nullptr, 1},
      {"own holiday", "15/03/2006 10:00:00", EveryMonths(1), NothingExcluded(), {"15/04/2006"}, 2,
       "01/04/2006 00:00:00", "15/05/2006 10:00:00", 0},
      {"Saturday skipped", "15/03/2006 10:00:00", EveryMonths(1), kWeekEnds, {}, 2, "01/04/2006 00:00:00",
       "15/05/2006 10:00:00", 0},
      {"start ahead and allowed", "15/03/2006 10:00:00", EveryMonths(1), NothingExcluded(), {}, 2,
       "01/03/2006 00:00:00", "15/03/2006 10:00:00", 0},
      {"start ahead on a holiday", "15/03/2006 10:00:00", EveryMonths(2), NothingExcluded(), {"15/03/2006"}, 2,
       "01/03/2006 00:00:00", "15/05/2006 10:00:00", 0},
      {"into December", "15/10/2006 10:00:00", EveryMonths(2), NothingExcluded(), {}, 2, "20/11/2006 00:00:00",
       "15/12/2006 10:00:00", 0},
      {"next year", "15/03/2006 10:00:00", EveryMonths(1), NothingExcluded(), {}, 2, "10/05/2007 00:00:00",
       "15/05/2007 10:00:00", 0},
      {"periods counted across years", "15/03/2006 10:00:00", EveryMonths(2), NothingExcluded(), {}, 2,
       "10/04/2007 00:00:00", "15/05/2007 10:00:00", 0},
      {"31st in February", "31/01/2006 10:00:00", EveryMonths(1), NothingExcluded(), {}, 2, "01/02/2006 00:00:00",
       "03/03/2006 10:00:00", 0},
      {"31st in April", "31/03/2006 10:00:00", EveryMonths(1), NothingExcluded(), {}, 2, "05/04/2006 00:00:00",
       "01/05/2006 10:00:00", 0},
      {"29 February yearly", "29/02/2008 10:00:00", EveryMonths(12), NothingExcluded(), {}, 2, "01/03/2008 00:00:00",
       "01/03/2009 10:00:00", 0},
  });
}

// An empty DateHour repeats from CTime(-1).
TEST_P(FreeTimeSearch, EmptyDateHourRepeatsFromTimeMinusOne) {
  CTaskConfig task;
  task.Freq = EverySeconds(3600);
  task.Exclus = NothingExcluded();
  const CTime now = Local("06/03/2006 12:10:00");
  const int seconds = task.GetAddedFreeTime(1, now);
  ASSERT_GT(seconds, 0);
  ASSERT_LE(seconds, 3600);
  const CTime next = now + CTimeSpan(seconds);
  // Counting hourly from CTime(-1), each occurrence reads :59:59, and the next one from now is at
  // most an hour away.
  EXPECT_EQ(next.GetMinute(), 59);
  EXPECT_EQ(next.GetSecond(), 59);
}

// Clock changes of 2006 in each zone: clocks go forward from 02:00 to 03:00
// on `forward` and back on `back`, repeating the hour from `repeated`.
struct ZoneChanges {
  const char* zone;
  const char* month_of_forward;  // first of the month, as "dd/mm/yyyy"
  // The day before `forward`, as "dd/mm/yyyy".
  const char* eve_of_forward;
  const char* forward;
  const char* month_of_back;
  const char* eve_of_back;
  const char* back;
  const char* repeated;
};

// UTC has no clock change. Its dates copy those of Paris, so the same cases run and expect the
// without_change answers.
const ZoneChanges kChanges[] = {
    {"Europe/Paris", "01/03/2006", "25/03/2006", "26/03/2006", "01/10/2006", "28/10/2006", "29/10/2006", "02"},
    {"America/New_York", "01/04/2006", "01/04/2006", "02/04/2006", "01/10/2006", "28/10/2006", "29/10/2006", "01"},
    {"Australia/Sydney", "01/10/2006", "28/10/2006", "29/10/2006", "01/03/2006", "01/04/2006", "02/04/2006", "02"},
    {"UTC", "01/03/2006", "25/03/2006", "26/03/2006", "01/10/2006", "28/10/2006", "29/10/2006", "02"},
};

const ZoneChanges& ChangesOf(const char* zone) {
  for (const ZoneChanges& changes : kChanges) {
    if (std::string(changes.zone) == zone) return changes;
  }
  // The row for the running zone; a zone not listed gets the UTC row.
  return kChanges[3];
}

std::string At(const char* date, const char* time) { return std::string(date) + " " + time; }

struct ClockChangeCase {
  const char* name;
  std::string start;
  unsigned period;
  std::string now;
  // with_change is expected in the zones that change their clocks and without_change in UTC.
  int with_change;
  int without_change;
};

TEST_P(FreeTimeSearch, OccurrencesKeepTheirClockTimeAcrossClockChanges) {
  const ZoneChanges& z = ChangesOf(GetParam());
  const bool changes = std::string(z.zone) != "UTC";
  // 02:45, or 01:45 in New York, which Local reads as its first pass.
  const std::string repeated_45 = std::string(z.repeated) + ":45:00";
  // Daily across the spring change: the 23-hour day leaves 22 h from 11:00 to the next 10:00,
  // 79200 s, against 82800 without a change. Across the autumn change the 25-hour day gives 86400.
  // A daily 02:30 seen from the eve's 03:00 is 23.5 h away either way, 84600. From the first pass
  // of 02:45, 15 minutes, the repeated hour and 30 minutes make 6300 s to 03:30.
  const ClockChangeCase cases[] = {
      // The occurrence at 02:30 falls in the skipped hour: the next hour's.
      {"hourly into the skipped hour", At(z.month_of_forward, "00:30:00"), 3600, At(z.forward, "01:45:00"), 2700,
       2700},
      // A daily 02:30 runs at 03:30 on the day whose 02:30 the clock skips.
      {"daily in the skipped hour", At(z.month_of_forward, "02:30:00"), kDay, At(z.eve_of_forward, "03:00:00"),
       84600, 84600},
      {"daily across the spring change", At(z.month_of_forward, "10:00:00"), kDay, At(z.eve_of_forward, "11:00:00"),
       79200, 82800},
      {"daily across the autumn change", At(z.month_of_back, "10:00:00"), kDay, At(z.eve_of_back, "11:00:00"), 86400,
       82800},
      // In the first pass of the repeated hour, the next occurrence by the
      // clock is in the hour after the second pass.
      {"hourly in the repeated hour", At(z.month_of_back, "00:30:00"), 3600, At(z.back, repeated_45.c_str()), 6300,
       2700},
  };
  for (const ClockChangeCase& c : cases) {
    const CTaskConfig task = TaskFrom(c.start.c_str(), EverySeconds(c.period), NothingExcluded());
    EXPECT_EQ(task.GetAddedFreeTime(1, Local(c.now.c_str())), changes ? c.with_change : c.without_change) << c.name;
  }
}

// Every occurrence at 02:30 is excluded by the span; only on the night the
// clock skips 02:30 does the run move past the span, to 03:30.
TEST_P(FreeTimeSearch, OccurrenceOutOfStepNearAClockChangeIsFound) {
  struct Case {
    const char* zone;
    const char* points_to;
  };
  const Case cases[] = {{"Europe/Paris", "26/03/2006 03:30:00"},
                        {"America/New_York", "02/04/2006 03:30:00"},
                        {"Australia/Sydney", "29/10/2006 03:30:00"},
                        {"UTC", nullptr}};
  for (const Case& c : cases) {
    if (std::string(c.zone) != GetParam()) continue;
    const CTaskConfig task =
        TaskFrom("01/03/2006 02:30:00", EverySeconds(kDay), Excluding(ne_pas_entre(2, 0, 0, 2, 59, 59)));
    const CTime now = Local("02/03/2006 12:00:00");
    // UTC never skips 02:30, so every occurrence stays in the span and the answer is 0.
    const int expected = c.points_to ? static_cast<int>(Seconds(now, Local(c.points_to))) : 0;
    EXPECT_EQ(task.GetAddedFreeTime(1, now), expected);
  }
}

// A daily start in the hour the clock skips or repeats: the next
// occurrence is the following day at the start's clock reading.
TEST_P(FreeTimeSearch, DailyStartInTheSkippedOrRepeatedHour) {
  struct Case {
    const char* zone;
    const char* start;
    const char* now;
    const char* points_to;
  };
  const Case cases[] = {
      {"Europe/Paris", "26/03/2006 02:30:00", "26/03/2006 04:00:00", "27/03/2006 02:30:00"},
      {"America/New_York", "02/04/2006 02:30:00", "02/04/2006 04:00:00", "03/04/2006 02:30:00"},
      {"Australia/Sydney", "29/10/2006 02:30:00", "29/10/2006 04:00:00", "30/10/2006 02:30:00"},
      {"UTC", "26/03/2006 02:30:00", "26/03/2006 04:00:00", "27/03/2006 02:30:00"},
      {"Europe/Paris", "29/10/2006 02:30:00", "29/10/2006 04:00:00", "30/10/2006 02:30:00"},
      {"America/New_York", "29/10/2006 01:30:00", "29/10/2006 04:00:00", "30/10/2006 01:30:00"},
      {"Australia/Sydney", "02/04/2006 02:30:00", "02/04/2006 04:00:00", "03/04/2006 02:30:00"},
      {"UTC", "29/10/2006 02:30:00", "29/10/2006 04:00:00", "30/10/2006 02:30:00"},
  };
  for (const Case& c : cases) {
    if (std::string(c.zone) != GetParam()) continue;
    // The start lies in the hour the clock skips or repeats, or at 01:30 in New York. The next
    // day's occurrence still comes back at the same clock reading.
    const CTaskConfig task = TaskFrom(c.start, EverySeconds(kDay), NothingExcluded());
    const CTime now = Local(c.now);
    EXPECT_EQ(task.GetAddedFreeTime(1, now), Seconds(now, Local(c.points_to))) << c.start;
  }
}

// With a period of seconds, the first occurrence in the skipped hour runs
// at the change itself: none of the hour after it is passed over.
TEST(FreeTimeSearchInParis, ShortPeriodIntoTheSkippedHourRunsAtTheChange) {
  ScopedTz zone("Europe/Paris");
  const CTime now = Local("26/03/2006 01:59:58");
  struct Case {
    unsigned period;
    const char* points_to;
  };
  // From 01:59:58, the next occurrence by the clock for each of the periods 7, 3 and 5 s lies
  // after 02:00, in the skipped hour. All three answer 03:00:00, 2 s away.
  const Case cases[] = {{7, "26/03/2006 03:00:00"}, {3, "26/03/2006 03:00:00"}, {5, "26/03/2006 03:00:00"}};
  for (const Case& c : cases) {
    const CTaskConfig task = TaskFrom("01/03/2006 00:00:00", EverySeconds(c.period), NothingExcluded());
    EXPECT_EQ(task.GetAddedFreeTime(1, now), Seconds(now, Local(c.points_to))) << c.period;
  }
}

// Sydney's clocks go forward in October.
TEST(FreeTimeSearchInSydney, SkippedHourInOctoberPointsToHalfPastThree) {
  ScopedTz zone("Australia/Sydney");
  const CTaskConfig task = TaskFrom("01/10/2006 00:30:00", EverySeconds(3600), NothingExcluded());
  const CTime now = Local("29/10/2006 01:45:00");
  const int seconds = task.GetAddedFreeTime(1, now);
  // From 01:45 the next hourly 02:30 falls in the skipped hour and runs at 03:30, 45 minutes of
  // real time, 2700 s, later.
  EXPECT_EQ(seconds, 2700);
  EXPECT_EQ((now + CTimeSpan(seconds)).GetHour(), 3);
}

// Sydney's clocks went back in March in 2007: a backward change is no
// skipped hour, whatever the month; from the first pass of 02:45 the next
// occurrence is 03:30 after the repeated hour.
TEST(FreeTimeSearchInSydney, BackwardChangeInMarchSkipsNothing) {
  ScopedTz zone("Australia/Sydney");
  const CTaskConfig task = TaskFrom("01/03/2007 00:30:00", EverySeconds(3600), NothingExcluded());
  // 6300 s is 15 minutes to the end of the first pass, the repeated hour, then 30 minutes to
  // 03:30.
  EXPECT_EQ(task.GetAddedFreeTime(1, Local("25/03/2007 02:45:00")), 6300);
}

// The night clocks go forward, seen from a start on the other side of a
// clock change: the occurrence whose clock time the clock skips lies an hour
// away from it, yet the answer is that of a start on now's side, never one
// before now.
struct SeasonCase {
  const char* zone;
  // A start in the season on the other side of a clock change from now. winter_start lies on now's
  // side.
  const char* summer_start;
  const char* winter_start;
  unsigned period;
  const char* now;
  const char* points_to;
};

// In New York, the hourly :00 after 01:51:55 reads 02:00, which the clock skips, so 03:00 is
// answered, 485 s later. In the other rows the occurrence in the skipped hour likewise runs an
// hour later by the clock.
const SeasonCase kSkippedHourFromEitherSeason[] = {
    {"Australia/Sydney", "01/02/2006 00:30:00", "01/10/2006 00:30:00", 3600, "29/10/2006 01:45:00",
     "29/10/2006 03:30:00"},
    {"Europe/Paris", "01/07/2005 00:30:00", "01/03/2006 00:30:00", 3600, "26/03/2006 01:45:00", "26/03/2006 03:30:00"},
    {"Europe/Paris", "01/07/2005 02:30:00", "01/03/2006 02:30:00", 3600, "26/03/2006 01:45:00", "26/03/2006 03:30:00"},
    {"Europe/Paris", "01/07/2005 02:30:00", "01/01/2006 02:30:00", kDay, "26/03/2006 01:45:00", "26/03/2006 03:30:00"},
    {"America/New_York", "25/07/2010 11:00:00", "25/01/2011 11:00:00", 3600, "13/03/2011 01:51:55",
     "13/03/2011 03:00:00"},
    {"Pacific/Chatham", "01/02/2010 00:15:00", "01/09/2010 00:15:00", 3600, "26/09/2010 02:30:00",
     "26/09/2010 04:15:00"},
    {"Europe/Dublin", "01/07/2009 00:30:00", "01/03/2010 00:30:00", 3600, "28/03/2010 00:45:00", "28/03/2010 02:30:00"},
    {"America/Sao_Paulo", "01/01/2010 00:30:00", "01/09/2010 00:30:00", 3600, "16/10/2010 23:45:00",
     "17/10/2010 01:30:00"},
};

TEST(FreeTimeSearchAcrossSeasons, SkippedHourAnswersAlikeFromEitherSeason) {
  for (const SeasonCase& c : kSkippedHourFromEitherSeason) {
    ScopedTz zone(c.zone);
    const CTime now = Local(c.now);
    const int expected = static_cast<int>(Seconds(now, Local(c.points_to)));
    for (const char* start : {c.summer_start, c.winter_start}) {
      const CTaskConfig task = TaskFrom(start, EverySeconds(c.period), NothingExcluded());
      // Both starts must give the same answer, the one a start on now's side gives.
      EXPECT_EQ(task.GetAddedFreeTime(1, now), expected) << c.zone << " from " << start;
    }
  }
}

// Around each forward change above, from starts 100 to 300 days earlier
// (so in either season) and with periods from a minute to a day, every
// answer lies at or after now.
TEST(FreeTimeSearchAcrossSeasons, NoAnswerBeforeNowAroundTheSkippedHour) {
  const unsigned periods[] = {60, 900, 3600, 5400, kDay};
  for (const SeasonCase& c : kSkippedHourFromEitherSeason) {
    ScopedTz zone(c.zone);
    const CTime change = Local(c.now);
    for (int days_before : {100, 200, 300}) {
      for (const char* minutes : {"00", "30"}) {
        // The start steps back whole days of 86400 seconds, so across a clock change its hour can
        // differ from the hour of the change.
        const CTime start_day = change - CTimeSpan(days_before * int64_t{kDay});
        // Keeps the start day's hour and sets the minutes to :00 or :30, so occurrences land on or
        // halfway between whole hours.
        const std::string start = start_day.Format("%d/%m/%Y %H:").GetString() + std::string(minutes) + ":00";
        for (unsigned period : periods) {
          const CTaskConfig task = TaskFrom(start.c_str(), EverySeconds(period), NothingExcluded());
          // Now runs from two hours before the change to two hours after it, in 97-second steps.
          for (int64_t offset = -2 * 3600; offset < 2 * 3600; offset += 97) {
            const CTime now = change + CTimeSpan(offset);
            // Only the sign is checked: every answer must lie at or after now.
            EXPECT_GE(task.GetAddedFreeTime(1, now), 0) << c.zone << " from " << start << " every " << period
                                                         << " at " << now.Format("%d/%m/%Y %H:%M:%S").GetString();
          }
        }
      }
    }
  }
}

// A start ahead of now whose own moment is excluded: the occurrences just
// after it fall in the hour the clock skips and run after it, none before
// the change: the first, at 02:00:10, runs at 03:00:10.
TEST(FreeTimeSearchAcrossSeasons, NoAnswerBeforeNowFromAStartAheadOfTheSkippedHour) {
  ScopedTz zone("Europe/Paris");
  const CTaskConfig task =
      TaskFrom("26/03/2006 01:59:50", EverySeconds(20), Excluding(ne_pas_entre(1, 59, 0, 1, 59, 59)));
  // 1810 s is 30 minutes from 01:30 to 02:00 plus 10 s. 02:00:10 is skipped by the clock and reads
  // 03:00:10, so the skipped hour adds nothing.
  EXPECT_EQ(task.GetAddedFreeTime(1, Local("26/03/2006 01:30:00")), 1810);
}

// Zones that changed their standard offset: every occurrence in step with
// the start's clock is excluded until the change moves the clock times of
// later ones for good, out of the excluded span.
TEST(FreeTimeSearchAcrossOffsetChanges, OccurrencesMovedByTheChangeAreFound) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps these changes of standard offset as summer time lasting to the year's end";
#endif
  struct Case {
    const char* zone;
    const char* start;
    unsigned period;
    ne_pas_entre hours;
    const char* points_to;
  };
  // Periods are whole seconds, so after an offset change each occurrence reads its old clock time
  // shifted by the change. Caracas's 10:00 then reads 10:30, Pyongyang's 09:30 and Moscow's 11:00,
  // all outside the excluded span.
  const Case cases[] = {
      {"America/Caracas", "01/04/2016 10:00:00", 7 * kDay, ne_pas_entre(10, 0, 0, 10, 15, 0), "06/05/2016 10:30:00"},
      {"Asia/Pyongyang", "01/07/2015 10:00:00", 7 * kDay, ne_pas_entre(10, 0, 0, 10, 15, 0), "19/08/2015 09:30:00"},
      {"Europe/Volgograd", "01/10/2020 10:00:00", 7 * kDay, ne_pas_entre(9, 30, 0, 10, 0, 0), "31/12/2020 09:00:00"},
      {"Europe/Moscow", "04/03/2011 10:00:00", 3 * kDay, ne_pas_entre(10, 0, 0, 10, 30, 0), "28/03/2011 11:00:00"},
      {"Europe/Moscow", "04/03/2011 10:00:00", 7 * kDay, ne_pas_entre(10, 0, 0, 10, 30, 0), "01/04/2011 11:00:00"},
  };
  for (const Case& c : cases) {
    ScopedTz zone(c.zone);
    const CTaskConfig task = TaskFrom(c.start, EverySeconds(c.period), Excluding(c.hours));
    // Now is an hour after the start, so the start is already past and the search must move on by
    // periods.
    const CTime now = Local(c.start) + CTimeSpan(3600);
    EXPECT_EQ(task.GetAddedFreeTime(1, now), Seconds(now, Local(c.points_to))) << c.zone << " every " << c.period;
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, FreeTimeSearch, ::testing::ValuesIn(kZones), ZoneName);

}  // namespace
