// The scheduling engine's calls, typical and worst cases, under
// TZ=Europe/Paris, TZ=UTC (no daylight saving) and with TZ unset (the
// system's zone, as the scheduler service runs).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "zrsched/task_config.h"

namespace {

// Zone arguments: 0 Europe/Paris, 1 UTC, 2 TZ unset.
void UseZone(const benchmark::State& state) {
  switch (state.range(0)) {
    case 0: setenv("TZ", "Europe/Paris", 1); break;
    case 1: setenv("TZ", "UTC", 1); break;
    default: unsetenv("TZ"); break;
  }
  tzset();
}

CTime Local(const char* text) {
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  std::sscanf(text, "%d/%d/%d %d:%d:%d", &day, &month, &year, &hour, &minute, &second);
  return CTime(year, month, day, hour, minute, second, -1);
}

CTaskConfig Task(const char* start, FREQUENCE frequency, ne_pas_entre hours, semaine week) {
  CTaskConfig task;
  task.DateHour = start;
  task.Freq = frequency;
  task.Exclus = EXCLUSIONS(hours, week, strListDate());
  return task;
}

FREQUENCE EverySeconds(unsigned seconds) { return FREQUENCE(0, 0, repeter_jour(0, 0, 0, seconds), repeter_mois()); }
FREQUENCE EveryMonths(unsigned months) { return FREQUENCE(0, 0, repeter_jour(), repeter_mois(months)); }
const ne_pas_entre kLunch(12, 0, 0, 13, 59, 59);
const ne_pas_entre kWorkingDay(9, 0, 0, 16, 59, 59);

void BM_ExclusionWithLunchSpan(benchmark::State& state) {
  UseZone(state);
  const CTaskConfig task = Task("01/03/2006 08:00:00", EverySeconds(3600), kLunch, semaine());
  const CTime when = Local("08/03/2006 15:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.Exclusion(when));
}
BENCHMARK(BM_ExclusionWithLunchSpan)->DenseRange(0, 2);

void BM_ExclusionWithSchedulerHolidays(benchmark::State& state) {
  UseZone(state);
  static CSchedConfig settings;
  strListDate holidays;
  for (int month = 1; month <= 12; ++month) {
    char text[32];
    std::snprintf(text, sizeof text, "01/%02d/2006", month);
    holidays.AddTail(text);
  }
  settings.SetHolidayList(holidays);
  CTaskConfig::s_pSchedConfig = &settings;
  CTaskConfig task = Task("01/03/2006 08:00:00", EverySeconds(3600), ne_pas_entre(), semaine());
  task.GlobalHolidaysFlag = 1;
  const CTime when = Local("08/03/2006 15:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.Exclusion(when));
}
BENCHMARK(BM_ExclusionWithSchedulerHolidays)->DenseRange(0, 2);

void BM_GetTimerHourly(benchmark::State& state) {
  UseZone(state);
  const CTaskConfig task = Task("01/03/2006 00:00:00", EverySeconds(3600), ne_pas_entre(), semaine());
  const CTime now = Local("20/07/2006 12:34:56");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetTimer(1, now));
}
BENCHMARK(BM_GetTimerHourly)->DenseRange(0, 2);

void BM_GetTimerMonthly(benchmark::State& state) {
  UseZone(state);
  const CTaskConfig task = Task("15/03/2006 10:00:00", EveryMonths(1), ne_pas_entre(), semaine());
  const CTime now = Local("20/07/2007 12:34:56");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetTimer(2, now));
}
BENCHMARK(BM_GetTimerMonthly)->DenseRange(0, 2);

void BM_FreeTimeHourlyWithLunchSpan(benchmark::State& state) {
  UseZone(state);
  const CTaskConfig task = Task("01/03/2006 08:00:00", EverySeconds(3600), kLunch, semaine());
  const CTime now = Local("08/03/2006 11:30:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeHourlyWithLunchSpan)->DenseRange(0, 2);

// In summer time the search first looks back to the change into it.
void BM_FreeTimeHourlyWithLunchSpanInSummer(benchmark::State& state) {
  UseZone(state);
  const CTaskConfig task = Task("01/03/2006 08:00:00", EverySeconds(3600), kLunch, semaine());
  const CTime now = Local("20/09/2006 11:30:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeHourlyWithLunchSpanInSummer)->DenseRange(0, 2);

void BM_FreeTimeMonthlyOnWeekDays(benchmark::State& state) {
  UseZone(state);
  const CTaskConfig task = Task("15/03/2006 10:00:00", EveryMonths(1), ne_pas_entre(), semaine());
  const CTime now = Local("01/04/2006 00:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(2, now));
}
BENCHMARK(BM_FreeTimeMonthlyOnWeekDays)->DenseRange(0, 2);

// Worst cases: a minute's period across an eight-hour excluded span...
void BM_FreeTimeMinutesAcrossEightHourSpan(benchmark::State& state) {
  UseZone(state);
  const CTaskConfig task = Task("06/03/2006 00:00:00", EverySeconds(60), kWorkingDay, semaine());
  const CTime now = Local("06/03/2006 08:59:30");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeMinutesAcrossEightHourSpan)->DenseRange(0, 2);

// ...a second's period with every week day but one excluded, from the day
// after the allowed one...
void BM_FreeTimeSecondsAcrossSixExcludedDays(benchmark::State& state) {
  UseZone(state);
  const CTaskConfig task = Task("06/03/2006 00:00:00", EverySeconds(1), ne_pas_entre(), semaine(0, 1, 1, 1, 1, 1, 1));
  const CTime now = Local("07/03/2006 12:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeSecondsAcrossSixExcludedDays)->DenseRange(0, 2);

// ...a second's period from the Saturday of the weekend the clocks go
// forward, week-ends excluded...
void BM_FreeTimeSecondsFromClockChangeSaturday(benchmark::State& state) {
  UseZone(state);
  const CTaskConfig task = Task("25/03/2006 00:00:00", EverySeconds(1), ne_pas_entre(), semaine());
  const CTime now = Local("25/03/2006 12:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeSecondsFromClockChangeSaturday)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// ...a period of seconds whose next occurrence falls in the skipped hour
// (it runs at the change)...
void BM_FreeTimeSecondsIntoTheSkippedHour(benchmark::State& state) {
  UseZone(state);
  const CTaskConfig task = Task("01/03/2006 00:00:00", EverySeconds(7), ne_pas_entre(), semaine(0, 0, 0, 0, 0, 0, 0));
  const CTime now = Local("26/03/2006 01:59:58");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeSecondsIntoTheSkippedHour)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// ...a night span over the night the clocks go forward...
void BM_FreeTimeSecondsAcrossSpringNightSpan(benchmark::State& state) {
  UseZone(state);
  const CTaskConfig task =
      Task("20/03/2006 00:00:00", EverySeconds(1), ne_pas_entre(22, 0, 0, 6, 0, 0), semaine(0, 0, 0, 0, 0, 0, 0));
  const CTime now = Local("25/03/2006 22:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeSecondsAcrossSpringNightSpan)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// ...whole-day spans written with members out of their usual ranges
// (00:00:00-24:00:00, 0:0:0-0:0:86399, -1:0:0-23:59:59)...
void BM_FreeTimeWholeDaySpanOutOfRange(benchmark::State& state) {
  UseZone(state);
  const ne_pas_entre spans[] = {ne_pas_entre(0, 0, 0, 24, 0, 0), ne_pas_entre(0, 0, 0, 0, 0, 86399),
                                ne_pas_entre(0xFFFFFFFFu, 0, 0, 23, 59, 59)};
  const CTaskConfig task =
      Task("06/03/2006 00:00:00", EverySeconds(1), spans[state.range(1)], semaine(0, 0, 0, 0, 0, 0, 0));
  const CTime now = Local("06/03/2006 12:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeWholeDaySpanOutOfRange)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// ...a second's period across ten years of holidays, every day from the
// start on, in the task's own list (0) or the scheduler-wide one (1)...
strListDate TenYearsOfDays() {
  strListDate days;
  for (int day = 0; day < 3700; ++day) {
    char text[32];
    const CTime t(2006, 1, 1 + day, 12, 0, 0, -1);
    std::snprintf(text, sizeof text, "%02d/%02d/%d", t.GetDay(), t.GetMonth(), t.GetYear());
    days.AddTail(text);
  }
  return days;
}

void BM_FreeTimeSecondsAcrossTenYearsOfHolidays(benchmark::State& state) {
  UseZone(state);
  static CSchedConfig settings;
  settings.SetHolidayList(TenYearsOfDays());
  CTaskConfig::s_pSchedConfig = &settings;
  CTaskConfig task = Task("01/01/2006 00:00:00", EverySeconds(1), ne_pas_entre(), semaine(0, 0, 0, 0, 0, 0, 0));
  task.GlobalHolidaysFlag = static_cast<unsigned>(state.range(1));
  if (task.GlobalHolidaysFlag == 0) task.Exclus.Fetes = TenYearsOfDays();
  const CTime now = Local("02/01/2006 12:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeSecondsAcrossTenYearsOfHolidays)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// ...a second's period from the eve of the day Apia skipped whole (30
// December 2011), that day and the days either side of it holidays...
void BM_FreeTimeSecondsOverApiaSkippedDay(benchmark::State& state) {
  setenv("TZ", "Pacific/Apia", 1);
  tzset();
  CTaskConfig task = Task("01/12/2011 00:00:00", EverySeconds(1), ne_pas_entre(), semaine(0, 0, 0, 0, 0, 0, 0));
  for (const char* day : {"29/12/2011", "30/12/2011", "31/12/2011"}) task.Exclus.Fetes.AddTail(day);
  const CTime now = Local("29/12/2011 12:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeSecondsOverApiaSkippedDay)->Unit(benchmark::kMicrosecond);

// ...a second's period on Sundays only, every Sunday of ten years a
// holiday...
strListDate TenYearsOfSundays() {
  strListDate days;
  for (int day = 0; day < 3700; day += 7) {
    char text[32];
    const CTime t(2006, 1, 1 + day, 12, 0, 0, -1);  // 1 January 2006 was a Sunday
    std::snprintf(text, sizeof text, "%02d/%02d/%d", t.GetDay(), t.GetMonth(), t.GetYear());
    days.AddTail(text);
  }
  return days;
}

void BM_FreeTimeSecondsOnSundaysThatAreHolidays(benchmark::State& state) {
  UseZone(state);
  CTaskConfig task = Task("01/01/2006 00:00:00", EverySeconds(1), ne_pas_entre(), semaine(1, 1, 1, 1, 1, 1, 0));
  task.Exclus.Fetes = TenYearsOfSundays();
  const CTime now = Local("02/01/2006 12:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeSecondsOnSundaysThatAreHolidays)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// ...a daily run whose clock time the clock skips the next night...
void BM_FreeTimeDailyIntoTheSkippedHour(benchmark::State& state) {
  UseZone(state);
  const CTaskConfig task = Task("01/03/2006 02:30:00", EverySeconds(86400), ne_pas_entre(), semaine(0, 0, 0, 0, 0, 0, 0));
  const CTime now = Local("25/03/2006 12:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeDailyIntoTheSkippedHour)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// ...a daily task started in summer (0), whose start is read with the
// daylight amount of the summer time it lies in, beside the same task
// started in winter (1), whose start reads as standard time at once...
void BM_FreeTimeDailyByStartSeason(benchmark::State& state) {
  UseZone(state);
  const char* const starts[] = {"01/07/2005 10:00:00", "01/01/2006 10:00:00"};
  const CTaskConfig task =
      Task(starts[state.range(1)], EverySeconds(86400), ne_pas_entre(), semaine(0, 0, 0, 0, 0, 0, 0));
  const CTime now = Local("15/03/2006 12:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeDailyByStartSeason)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

// ...and searches that reach their ten-year bound.
void BM_FreeTimeBoundDailyInsideSpan(benchmark::State& state) {
  UseZone(state);
  const CTaskConfig task =
      Task("06/03/2006 10:00:00", EverySeconds(86400), ne_pas_entre(9, 0, 0, 11, 0, 0), semaine(0, 0, 0, 0, 0, 0, 0));
  const CTime now = Local("06/03/2006 12:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeBoundDailyInsideSpan)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_FreeTimeBoundEveryWeekDayExcluded(benchmark::State& state) {
  UseZone(state);
  const CTaskConfig task = Task("06/03/2006 00:00:00", EverySeconds(1), ne_pas_entre(), semaine(1, 1, 1, 1, 1, 1, 1));
  const CTime now = Local("06/03/2006 12:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeBoundEveryWeekDayExcluded)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Hourly at half past, the span leaving only 10:35-10:40 free: every clock
// time is excluded, and only clock changes are looked at once a week of
// them is seen excluded.
void BM_FreeTimeBoundHourlyOutsideNarrowGap(benchmark::State& state) {
  UseZone(state);
  const CTaskConfig task =
      Task("01/01/2006 10:30:00", EverySeconds(3600), ne_pas_entre(10, 40, 0, 10, 35, 0), semaine(0, 0, 0, 0, 0, 0, 0));
  const CTime now = Local("02/01/2006 12:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeBoundHourlyOutsideNarrowGap)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// A day and a second: the clock time drifts a second a day through the
// span and never repeats within the search, so every occurrence is tested.
void BM_FreeTimeBoundDailyDriftingThroughSpan(benchmark::State& state) {
  UseZone(state);
  const CTaskConfig task =
      Task("02/01/2006 10:00:00", EverySeconds(86401), ne_pas_entre(10, 0, 0, 11, 30, 0), semaine(0, 0, 0, 0, 0, 0, 0));
  const CTime now = Local("02/01/2006 12:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeBoundDailyDriftingThroughSpan)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_FreeTimeBoundMonthlyInsideSpan(benchmark::State& state) {
  UseZone(state);
  const CTaskConfig task = Task("15/03/2006 10:00:00", EveryMonths(1), ne_pas_entre(9, 0, 0, 11, 0, 0), semaine());
  const CTime now = Local("20/03/2006 00:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(2, now));
}
BENCHMARK(BM_FreeTimeBoundMonthlyInsideSpan)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
