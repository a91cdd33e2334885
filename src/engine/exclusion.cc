#include "engine/exclusion.h"

#include <cstdint>

#include "engine/scheduler_holidays.h"

namespace zrsched {

namespace {

constexpr int64_t kLastSecondOfDay = 86399;

bool IsHoliday(const CTaskConfig& task, const struct tm& local) {
  CString date = DateText(local);
  if (task.GlobalHolidaysFlag == 0) return task.Exclus.CheckFetes(date) == 1;
  return IsSchedulerWideHoliday(date);
}

bool SpanCoversTheWholeDay(const ne_pas_entre& span) {
  const bool usual = span.fromHour < 24 && span.fromMinute < 60 && span.fromSecond < 60 && span.toHour < 24 &&
                     span.toMinute < 60 && span.toSecond < 60;
  const int64_t from = int64_t{span.fromHour} * 3600 + span.fromMinute * 60 + span.fromSecond;
  const int64_t to = int64_t{span.toHour} * 3600 + span.toMinute * 60 + span.toSecond;
  if (!usual || from == to) return false;
  return from < to ? from == 0 && to == kLastSecondOfDay : to + 1 >= from;
}

}  // namespace

CString DateText(const struct tm& local) {
  CString text;
  text.Format("%02d/%02d/%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  return text;
}

// The date text is made only when the holiday test needs it: it changes no
// answer and is the dearest part of the test.
ExclusionReason WhyExcluded(const CTaskConfig& task, CTime t) {
  struct tm local;
  t.GetLocalTm(&local);
  if (task.Exclus.CheckOutDay(static_cast<unsigned>(local.tm_wday + 1)) == 1) return ExclusionReason::kExcludedWeekDay;
  if (task.Exclus.CheckOutHour(t) == 1) return ExclusionReason::kExcludedHours;
  if (IsHoliday(task, local)) return ExclusionReason::kHoliday;
  return ExclusionReason::kAllowed;
}

bool ExcludesEveryMoment(const CTaskConfig& task) {
  const semaine& week = task.Exclus.Week;
  const bool every_week_day = week.monday == 1 && week.tuesday == 1 && week.wednesday == 1 && week.thursday == 1 &&
                              week.friday == 1 && week.saturday == 1 && week.sunday == 1;
  return every_week_day || SpanCoversTheWholeDay(task.Exclus.Hours);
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
  return span.fromHour == span.toHour && span.fromMinute == span.toMinute && span.fromSecond == span.toSecond ? 1 : 0;
}
