#include "engine/exclusion.h"

#include "engine/scheduler_holidays.h"

namespace zrsched {

namespace {

bool IsHoliday(const CTaskConfig& task, CString& date) {
  if (task.GlobalHolidaysFlag == 0) return task.Exclus.CheckFetes(date) == 1;
  return IsSchedulerWideHoliday(date);
}

}  // namespace

CString DateText(const struct tm& local) {
  CString text;
  text.Format("%02d/%02d/%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  return text;
}

ExclusionReason WhyExcluded(const CTaskConfig& task, CTime t) {
  struct tm local;
  t.GetLocalTm(&local);
  CString date = DateText(local);
  if (task.Exclus.CheckOutDay(static_cast<unsigned>(local.tm_wday + 1)) == 1) return ExclusionReason::kExcludedDay;
  if (task.Exclus.CheckOutHour(t) == 1) return ExclusionReason::kExcludedHours;
  if (IsHoliday(task, date)) return ExclusionReason::kExcludedDay;
  return ExclusionReason::kAllowed;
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
