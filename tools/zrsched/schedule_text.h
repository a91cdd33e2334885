#pragma once

// The readable forms of a task's schedule records, as typed on the command
// line and as shown: periods ("1d2h30m"), week days ("sat,sun"), spans of
// the day ("22:00-06:00") and frequencies ("every 1h").

#include <string>
#include <vector>

#include "zrsched/schedule_records.h"

namespace zrcli {

// Weeks, days, hours, minutes and seconds in that order, each at most once,
// with their units w, d, h, m, s ("90m" is allowed; a week is shown as 7d). Throws UsageError for an
// empty or zero period, and for one above 2147483647 seconds.
repeter_jour ParsePeriod(const std::string& text);
std::string PeriodText(const repeter_jour& period);

// Comma-separated days "mon".."sun" (or their full English names), or
// "none". Throws UsageError for anything else.
semaine ParseWeekDays(const std::string& text);
// The days that week does not name.
semaine OtherWeekDays(const semaine& week);
std::string WeekDaysText(const semaine& week);
// The excluded days by their short names, Monday first.
std::vector<std::string> WeekDayNames(const semaine& week);

// "hh:mm[:ss]-hh:mm[:ss]", both ends excluded too; the span crosses
// midnight when it ends before it starts. "none" excludes no hours.
ne_pas_entre ParseHourSpan(const std::string& text);
std::string HourSpanText(const ne_pas_entre& span);
// Whether the span excludes any time (its ends differ).
bool HasHourSpan(const ne_pas_entre& span);
// "hh:mm:ss" of the span's first and last excluded second.
std::string SpanStartText(const ne_pas_entre& span);
std::string SpanEndText(const ne_pas_entre& span);

// "once", "every 1d2h", "every 3 months", "at start-up", "none", followed
// by " and at start-up" when a repeating task also runs at each start-up.
std::string FrequencyText(const FREQUENCE& frequency);

}  // namespace zrcli
