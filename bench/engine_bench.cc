// The scheduling engine's calls, typical and worst cases, under
// TZ=Europe/Paris (and UTC, where the zone has no daylight saving).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "zrsched/task_config.h"

namespace {

void UseZone(const char* zone) {
  setenv("TZ", zone, 1);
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

const char* ZoneOf(const benchmark::State& state) { return state.range(0) == 0 ? "Europe/Paris" : "UTC"; }

void BM_ExclusionWithLunchSpan(benchmark::State& state) {
  UseZone(ZoneOf(state));
  const CTaskConfig task = Task("01/03/2006 08:00:00", EverySeconds(3600), kLunch, semaine());
  const CTime when = Local("08/03/2006 15:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.Exclusion(when));
}
BENCHMARK(BM_ExclusionWithLunchSpan)->Arg(0)->Arg(1);

void BM_ExclusionWithSchedulerHolidays(benchmark::State& state) {
  UseZone(ZoneOf(state));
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
BENCHMARK(BM_ExclusionWithSchedulerHolidays)->Arg(0)->Arg(1);

void BM_GetTimerHourly(benchmark::State& state) {
  UseZone(ZoneOf(state));
  const CTaskConfig task = Task("01/03/2006 00:00:00", EverySeconds(3600), ne_pas_entre(), semaine());
  const CTime now = Local("20/07/2006 12:34:56");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetTimer(1, now));
}
BENCHMARK(BM_GetTimerHourly)->Arg(0)->Arg(1);

void BM_GetTimerMonthly(benchmark::State& state) {
  UseZone(ZoneOf(state));
  const CTaskConfig task = Task("15/03/2006 10:00:00", EveryMonths(1), ne_pas_entre(), semaine());
  const CTime now = Local("20/07/2007 12:34:56");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetTimer(2, now));
}
BENCHMARK(BM_GetTimerMonthly)->Arg(0)->Arg(1);

void BM_FreeTimeHourlyWithLunchSpan(benchmark::State& state) {
  UseZone(ZoneOf(state));
  const CTaskConfig task = Task("01/03/2006 08:00:00", EverySeconds(3600), kLunch, semaine());
  const CTime now = Local("08/03/2006 11:30:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeHourlyWithLunchSpan)->Arg(0)->Arg(1);

void BM_FreeTimeMonthlyOnWeekDays(benchmark::State& state) {
  UseZone(ZoneOf(state));
  const CTaskConfig task = Task("15/03/2006 10:00:00", EveryMonths(1), ne_pas_entre(), semaine());
  const CTime now = Local("01/04/2006 00:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(2, now));
}
BENCHMARK(BM_FreeTimeMonthlyOnWeekDays)->Arg(0)->Arg(1);

// Worst cases: a minute's period across an eight-hour excluded span...
void BM_FreeTimeMinutesAcrossEightHourSpan(benchmark::State& state) {
  UseZone(ZoneOf(state));
  const CTaskConfig task = Task("06/03/2006 00:00:00", EverySeconds(60), kWorkingDay, semaine());
  const CTime now = Local("06/03/2006 08:59:30");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeMinutesAcrossEightHourSpan)->Arg(0)->Arg(1);

// ...a second's period with every week day but one excluded...
void BM_FreeTimeSecondsAcrossSixExcludedDays(benchmark::State& state) {
  UseZone(ZoneOf(state));
  const CTaskConfig task = Task("06/03/2006 00:00:00", EverySeconds(1), ne_pas_entre(), semaine(0, 1, 1, 1, 1, 1, 1));
  const CTime now = Local("06/03/2006 12:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeSecondsAcrossSixExcludedDays)->Arg(0)->Arg(1);

// ...and searches that reach their ten-year bound.
void BM_FreeTimeBoundDailyInsideSpan(benchmark::State& state) {
  UseZone(ZoneOf(state));
  const CTaskConfig task =
      Task("06/03/2006 10:00:00", EverySeconds(86400), ne_pas_entre(9, 0, 0, 11, 0, 0), semaine(0, 0, 0, 0, 0, 0, 0));
  const CTime now = Local("06/03/2006 12:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeBoundDailyInsideSpan)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FreeTimeBoundEveryWeekDayExcluded(benchmark::State& state) {
  UseZone(ZoneOf(state));
  const CTaskConfig task = Task("06/03/2006 00:00:00", EverySeconds(1), ne_pas_entre(), semaine(1, 1, 1, 1, 1, 1, 1));
  const CTime now = Local("06/03/2006 12:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(1, now));
}
BENCHMARK(BM_FreeTimeBoundEveryWeekDayExcluded)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FreeTimeBoundMonthlyInsideSpan(benchmark::State& state) {
  UseZone(ZoneOf(state));
  const CTaskConfig task = Task("15/03/2006 10:00:00", EveryMonths(1), ne_pas_entre(9, 0, 0, 11, 0, 0), semaine());
  const CTime now = Local("20/03/2006 00:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(task.GetAddedFreeTime(2, now));
}
BENCHMARK(BM_FreeTimeBoundMonthlyInsideSpan)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
