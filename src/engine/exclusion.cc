/*
 * Works out why a task is excluded at a moment by testing, in order, the local week day, the
 * excluded span of hours and the holidays, and builds CTaskConfig's exclusion and date-text
 * members on these tests.
 */
#include "engine/exclusion.h"

#include "engine/scheduler_holidays.h"
#include "engine/span_of_day.h"

namespace zrsched {

namespace {

bool IsHoliday(const CTaskConfig& task, const struct tm& local) {
  CString date = DateText(local);
  // With GlobalHolidaysFlag at zero the task's own list is checked; any other value defers to the
  // scheduler-wide holidays.
  if (task.GlobalHolidaysFlag == 0) return task.Exclus.CheckFetes(date) == 1;
  return IsSchedulerWideHoliday(date);
}

}  // namespace

CString DateText(const struct tm& local) {
  CString text;
  // tm_mon counts from zero, hence the +1; day and month are padded to two digits, the year is
  // not.
  text.Format("%02d/%02d/%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  return text;
}

// The date text is made only when the holiday test needs it: it changes no
// answer and is the dearest part of the test.
ExclusionReason WhyExcluded(const CTaskConfig& task, CTime t) {
  struct tm local;
  t.GetLocalTm(&local);
  // tm_wday counts from 0 for Sunday, so the day is passed as 1 to 7.
  if (task.Exclus.CheckOutDay(static_cast<unsigned>(local.tm_wday + 1)) == 1) return ExclusionReason::kExcludedWeekDay;
  if (task.Exclus.CheckOutHour(t) == 1) return ExclusionReason::kExcludedHours;
  if (IsHoliday(task, local)) return ExclusionReason::kHoliday;
  return ExclusionReason::kAllowed;
}

strListDate ApplicableHolidays(const CTaskConfig& task) {
  return task.GlobalHolidaysFlag == 0 ? task.Exclus.Fetes : SchedulerWideHolidays();
}

bool ExcludesEveryMoment(const CTaskConfig& task) {
  const semaine& week = task.Exclus.Week;
  const bool every_week_day = week.monday == 1 && week.tuesday == 1 && week.wednesday == 1 && week.thursday == 1 &&
                              week.friday == 1 && week.saturday == 1 && week.sunday == 1;
  if (every_week_day) return true;
  return SecondsOfSpan(task.Exclus.Hours).CoversTheWholeDay();
}

}  // namespace zrsched

CString CTaskConfig::GetDateFromTime(CTime t) const {
  struct tm local;
  return zrsched::DateText(*t.GetLocalTm(&local));
}

int CTaskConfig::Exclusion(CTime t) const {
  return zrsched::WhyExcluded(*this, t) == zrsched::ExclusionReason::kAllowed ? 0 : 1;
}

int CTaskConfig::IsExclusionHours() const {
  const ne_pas_entre& span = Exclus.Hours;
  // A span whose from-time equals its to-time answers 1, which the free-day search reads as no
  // excluded span at all.
  return span.fromHour == span.toHour && span.fromMinute == span.toMinute && span.fromSecond == span.toSecond ? 1 : 0;
}
