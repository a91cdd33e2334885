#include <limits>

#include "engine/start_time.h"

namespace {

constexpr int kDaysSearched = 7;
constexpr int64_t kSecondsPerDay = 86400;

bool SpanCrossesMidnight(const ne_pas_entre& span) {
  const int64_t from = int64_t{span.fromHour} * 3600 + int64_t{span.fromMinute} * 60 + span.fromSecond;
  const int64_t to = int64_t{span.toHour} * 3600 + int64_t{span.toMinute} * 60 + span.toSecond;
  return from > to;
}

// Whole days and the second of the day in a count of seconds from a
// midnight, as a time normalises them.
struct DaysAndSecond {
  int64_t days;
  int second;
};

DaysAndSecond SplitIntoDays(int64_t seconds) {
  const int64_t days = seconds / kSecondsPerDay - (seconds % kSecondsPerDay < 0 ? 1 : 0);
  return {days, static_cast<int>(seconds - days * kSecondsPerDay)};
}

// The start date at the span's to-time: with no excluded span that is the
// (equal) from- and to-time; with one, a second after the span ends, on the
// following day when the span crosses midnight, so that it lies outside.
// The members are read as a time's signed fields and summed in 64 bits, so
// that none near the 32-bit limit overflows on the way.
CTime FirstDayBase(const CTaskConfig& task, const zrsched::StartFields& start) {
  const ne_pas_entre& span = task.Exclus.Hours;
  const bool no_span = task.IsExclusionHours() == 1;
  const int64_t to_time = int64_t{static_cast<int>(span.toHour)} * 3600 +
                          int64_t{static_cast<int>(span.toMinute)} * 60 + static_cast<int>(span.toSecond) +
                          (no_span ? 0 : 1);
  const DaysAndSecond split = SplitIntoDays(to_time);
  const int64_t day = start.day + split.days + (!no_span && SpanCrossesMidnight(span) ? 1 : 0);
  if (day < std::numeric_limits<int>::min() || day > std::numeric_limits<int>::max()) return CTime(-1);
  return CTime(start.year, start.month, static_cast<int>(day), 0, 0, split.second, -1);
}

// Only the task's own holidays count here, whatever GlobalHolidaysFlag says.
bool IsFreeDay(const CTaskConfig& task, CTime t) {
  CString date = task.GetDateFromTime(t);
  return task.Exclus.CheckOutHour(t) == 0 && task.Exclus.CheckOutDay(static_cast<unsigned>(t.GetDayOfWeek())) == 0 &&
         task.Exclus.CheckFetes(date) == 0;
}

bool IsRepresentable(CTime base, int days_on) {
  return int64_t{base.GetTime()} + days_on * kSecondsPerDay <= std::numeric_limits<int32_t>::max();
}

}  // namespace

CTime CTaskConfig::GetFreeTime(CString& message) const {
  message.Empty();
  const zrsched::StartFields start = zrsched::ReadStartFields(*this);
  const CTime base = FirstDayBase(*this, start);
  // A day past what a time holds ends the search as a week without a free
  // day does.
  for (int i = 0; i < kDaysSearched && IsRepresentable(base, i); ++i) {
    const CTime day = base + CTimeSpan(i * kSecondsPerDay);
    if (IsFreeDay(*this, day)) return day;
  }
  message = "Error";
  return zrsched::StartTimeOf(start);
}
