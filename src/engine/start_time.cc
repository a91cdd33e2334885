/*
 * Reads the task's start fields from the text of DateHour and builds the start time and the
 * monthly occurrences from them. MonthsAfterStart and CeilDiv are the month arithmetic that the
 * repetition and timer code shares.
 */
#include "engine/start_time.h"

#include <limits>

#include "model/decimal_text.h"

namespace zrsched {

namespace {

// Characters [first, first + count) of the text read as atoi reads them; a
// piece beyond the end of the text is empty and reads 0.
int PieceAt(const CString& text, int first, int count) { return ReadDecimal(text.Mid(first, count)); }

// The seconds are written only in the long form "dd/mm/yyyy hh:mm:ss".
constexpr int kShortFormLength = 16;

}  // namespace

StartFields ReadStartFields(const CTaskConfig& task) {
  const CString& text = task.DateHour;
  StartFields start;
  // The pieces sit at fixed places in "dd/mm/yyyy hh:mm[:ss]".
  start.day = PieceAt(text, 0, 2);
  start.month = PieceAt(text, 3, 2);
  start.year = PieceAt(text, 6, 4);
  start.hour = PieceAt(text, 11, 2);
  start.minute = PieceAt(text, 14, 2);
  start.second = text.GetLength() > kShortFormLength ? PieceAt(text, 17, 2) : 0;
  return start;
}

CTime StartTimeOf(const StartFields& start) {
  return CTime(start.year, start.month, start.day, start.hour, start.minute, start.second, -1);
}

YearMonth CarryMonths(int64_t year, int64_t month) {
  // Months up to 11, negative ones included, pass unchanged. Month 25 of 2020 becomes month 1 of
  // 2022, and month 12 becomes month 0 of 2021.
  if (month <= 11) return {year, month};
  const int64_t years = month / 12;
  return {year + years, month - 12 * years};
}

CTime MonthlyOccurrence(const StartFields& start, int64_t year, int64_t month) {
  const YearMonth carried = CarryMonths(year, month);
  constexpr int64_t kLeast = std::numeric_limits<int>::min();
  constexpr int64_t kMost = std::numeric_limits<int>::max();
  // After the carry a month is below 12, so only its lower bound and the year need checking
  // against int.
  if (carried.year < kLeast || carried.year > kMost || carried.month < kLeast) return CTime(-1);
  return CTime(static_cast<int>(carried.year), static_cast<int>(carried.month), start.day, start.hour, start.minute,
               start.second, -1);
}

int MonthsAfterStart(const StartFields& start, CTime t) {
  struct tm local;
  t.GetLocalTm(&local);
  // For a start in November 2020 and t in February 2021, this gives 12 * 1 + (2 - 11) = 3.
  return 12 * (local.tm_year + 1900 - start.year) + (local.tm_mon + 1 - start.month);
}

}  // namespace zrsched

void CTaskConfig::GetSetTime(int& year, int& month, int& day, int& hour, int& minute, int& second) const {
  const zrsched::StartFields start = zrsched::ReadStartFields(*this);
  year = start.year;
  month = start.month;
  day = start.day;
  hour = start.hour;
  minute = start.minute;
  second = start.second;
}

int CTaskConfig::OKDate(int mode, CTime a, CTime b) const {
  const CTime start = zrsched::StartTimeOf(zrsched::ReadStartFields(*this));
  switch (mode) {
    // The modes are as follows: -1 means the start lies within [a, b], 0 at or before b, 1 equal
    // to b, and 2 at or after b. Mode 3 compares by the seconds between them.
    case -1: return a <= start && start <= b ? 1 : 0;
    case 0: return start <= b ? 1 : 0;
    case 1: return start == b ? 1 : 0;
    case 2: return start >= b ? 1 : 0;
    case 3: return zrsched::SecondsBetween(b, start) >= 0 ? 1 : 0;
    default: return 0;
  }
}

// The start lies at or after t.
int CTaskConfig::DateAfterNow(CTime t) const { return OKDate(2, t, t); }
