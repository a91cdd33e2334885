#include "engine/start_time.h"

namespace {

constexpr int kDaysSearched = 7;
constexpr int64_t kSecondsPerDay = 86400;

bool SpanCrossesMidnight(const ne_pas_entre& span) {
  const int64_t from = int64_t{span.fromHour} * 3600 + int64_t{span.fromMinute} * 60 + span.fromSecond;
  const int64_t to = int64_t{span.toHour} * 3600 + int64_t{span.toMinute} * 60 + span.toSecond;
  return from > to;
}

// The start date at the span's to-time: with no excluded span that is the
// (equal) from- and to-time; with one, a second after the span ends, on the
// following day when the span crosses midnight, so that it lies outside.
CTime FirstDayBase(const CTaskConfig& task, const zrsched::StartFields& start) {
  const ne_pas_entre& span = task.Exclus.Hours;
  const bool no_span = task.IsExclusionHours() == 1;
  const int day = start.day + (!no_span && SpanCrossesMidnight(span) ? 1 : 0);
  const int second = static_cast<int>(span.toSecond) + (no_span ? 0 : 1);
  return CTime(start.year, start.month, day, static_cast<int>(span.toHour), static_cast<int>(span.toMinute), second,
               -1);
}

// Only the task's own holidays count here, whatever GlobalHolidaysFlag says.
bool IsFreeDay(const CTaskConfig& task, CTime t) {
  CString date = task.GetDateFromTime(t);
  return task.Exclus.CheckOutHour(t) == 0 && task.Exclus.CheckOutDay(static_cast<unsigned>(t.GetDayOfWeek())) == 0 &&
         task.Exclus.CheckFetes(date) == 0;
}

}  // namespace

CTime CTaskConfig::GetFreeTime(CString& message) const {
  message.Empty();
  const zrsched::StartFields start = zrsched::ReadStartFields(*this);
  const CTime base = FirstDayBase(*this, start);
  for (int i = 0; i < kDaysSearched; ++i) {
    const CTime day = base + CTimeSpan(i * kSecondsPerDay);
    if (IsFreeDay(*this, day)) return day;
  }
  message = "Error";
  return zrsched::StartTimeOf(start);
}
