/*
 * Holds the value types a task's schedule is built from: a repeat in days, hours, minutes and
 * seconds, a repeat in months, a frequency that reports one kind among its flags and repeats, and
 * exclusions made of a time window, days of the week and listed dates. EXCLUSIONS forwards each
 * check to its member and hands out pointers to those members for editing.
 */
#include "zrsched/schedule_records.h"

repeter_jour::repeter_jour() : repeter_jour(0, 0, 0, 0) {}
repeter_jour::repeter_jour(unsigned days, unsigned hours, unsigned minutes, unsigned seconds)
    : days(days), hours(hours), minutes(minutes), seconds(seconds) {}

// The whole interval in seconds, in unsigned arithmetic: 1 day, 2 hours, 3 minutes and 4 seconds
// give 86400 + 7200 + 180 + 4 = 93784.
unsigned repeter_jour::GetSec() const { return seconds + 60u * minutes + 3600u * hours + 86400u * days; }

int repeter_jour::IsRepeter_jour() const { return (days | hours | minutes | seconds) != 0 ? 1 : 0; }

repeter_mois::repeter_mois() : repeter_mois(0) {}
repeter_mois::repeter_mois(unsigned months) : months(months) {}
unsigned repeter_mois::GetMois() const { return months; }
int repeter_mois::IsRepeter_mois() const { return months != 0 ? 1 : 0; }

// A default frequency runs once, with no repeat and no startup run.
FREQUENCE::FREQUENCE() : FREQUENCE(1, 0, repeter_jour(), repeter_mois()) {}
FREQUENCE::FREQUENCE(unsigned onceFlag, unsigned startupFlag, repeter_jour dayRepeat, repeter_mois monthRepeat)
    : onceFlag(onceFlag), startupFlag(startupFlag), dayRepeat(dayRepeat), monthRepeat(monthRepeat) {}

int FREQUENCE::IsChaqueDemarage() const { return startupFlag == 1 ? 1 : 0; }
unsigned FREQUENCE::GetSec() const { return dayRepeat.GetSec(); }
unsigned FREQUENCE::GetMois() const { return monthRepeat.GetMois(); }

// The kinds are tested in a fixed order and the first match wins: a once flag of 1 hides any
// repeat, and a day repeat hides a month repeat. Flags count only when exactly 1.
unsigned FREQUENCE::GetFreqType() const {
  if (onceFlag == 1) return FREQ_ONCE;
  if (dayRepeat.IsRepeter_jour() == 1) return FREQ_DAY_REPEAT;
  if (monthRepeat.IsRepeter_mois() == 1) return FREQ_MONTH_REPEAT;
  if (startupFlag == 1) return FREQ_AT_STARTUP;
  return FREQ_NONE;
}

ne_pas_entre::ne_pas_entre() : ne_pas_entre(0, 0, 0, 0, 0, 0) {}
ne_pas_entre::ne_pas_entre(unsigned fromHour, unsigned fromMinute, unsigned fromSecond, unsigned toHour,
                           unsigned toMinute, unsigned toSecond)
    : fromHour(fromHour),
      fromMinute(fromMinute),
      fromSecond(fromSecond),
      toHour(toHour),
      toMinute(toMinute),
      toSecond(toSecond) {}

namespace {

// A time of day placed on one fixed day, so that times of day compare as
// times; out-of-range members are normalised into it as mktime does.
CTime TimeOfDay(unsigned hour, unsigned minute, unsigned second) {
  return CTime(1980, 1, 1, static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second), -1);
}

}  // namespace

// Returns 1 when the time of day of t lies in the window and 0 otherwise; only t's local hour,
// minute and second count.
int ne_pas_entre::CheckOutHour(CTime t) const {
  const CTime from = TimeOfDay(fromHour, fromMinute, fromSecond);
  const CTime to = TimeOfDay(toHour, toMinute, toSecond);
  struct tm local;
  t.GetLocalTm(&local);
  const CTime now = TimeOfDay(local.tm_hour, local.tm_min, local.tm_sec);
  // Equal ends make an empty window, so the default all-zero window never matches.
  if (from == to) return 0;
  if (from < to) return from <= now && now <= to ? 1 : 0;
  // The window runs past midnight: from 22:00 to 06:00, 23:00 and 05:00 give 1 while 12:00 gives
  // 0; both ends belong to the window.
  return to < now && now < from ? 0 : 1;
}

// By default only Saturday and Sunday are set.
semaine::semaine() : semaine(0, 0, 0, 0, 0, 1, 1) {}
semaine::semaine(unsigned monday, unsigned tuesday, unsigned wednesday, unsigned thursday, unsigned friday,
                 unsigned saturday, unsigned sunday)
    : monday(monday),
      tuesday(tuesday),
      wednesday(wednesday),
      thursday(thursday),
      friday(friday),
      saturday(saturday),
      sunday(sunday) {}

int semaine::CheckOutDay(unsigned day) const {
  // Day 1 is Sunday and day 7 Saturday, the order of this table; anything outside 1 to 7 gives 0.
  const unsigned by_day_of_week[] = {sunday, monday, tuesday, wednesday, thursday, friday, saturday};
  if (day < 1 || day > 7) return 0;
  return by_day_of_week[day - 1] == 1 ? 1 : 0;
}

strListDate::strListDate() : CStringList(10) {}
strListDate::strListDate(const strListDate& other) : CStringList(other) {}
strListDate& strListDate::operator=(const strListDate& other) {
  CStringList::operator=(other);
  return *this;
}
strListDate::~strListDate() = default;

void strListDate::InitList(CStringList* source) {
  // A null source leaves the list as it was.
  if (source) CStringList::operator=(*source);
}

int strListDate::CheckDate(CString date) const {
  // An empty date never matches, even when the list holds an empty entry.
  if (date.IsEmpty()) return 0;
  return Find(date) ? 1 : 0;
}

EXCLUSIONS::EXCLUSIONS() = default;
EXCLUSIONS::EXCLUSIONS(ne_pas_entre Hours, semaine Week, strListDate Fetes) : Hours(Hours), Week(Week), Fetes(Fetes) {}
EXCLUSIONS::EXCLUSIONS(const EXCLUSIONS& other) = default;
EXCLUSIONS& EXCLUSIONS::operator=(const EXCLUSIONS& other) = default;
EXCLUSIONS::~EXCLUSIONS() = default;

int EXCLUSIONS::CheckOutDay(unsigned day) const { return Week.CheckOutDay(day); }
int EXCLUSIONS::CheckOutHour(CTime t) const { return Hours.CheckOutHour(t); }
int EXCLUSIONS::CheckFetes(CString& date) const { return Fetes.CheckDate(date); }
// These return pointers into this object, valid while it lives, so callers edit the exclusions in
// place.
ne_pas_entre* EXCLUSIONS::GetHourStruct() { return &Hours; }
semaine* EXCLUSIONS::GetWeekStruct() { return &Week; }
strListDate* EXCLUSIONS::GetFetesStruct() { return &Fetes; }
