/*
 * Parses the command-line forms of a task's schedule records and turns the records back into text.
 * The kDays table links each day's short and long names to a semaine flag through a pointer to
 * member. Week-day parsing, inverting and listing all walk those same seven entries, Monday first.
 * Every parser throws UsageError with the full text it was given in the message. The formatters
 * write "none" for an empty set of week days or an empty hour span.
 */
#include "schedule_text.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "exit_status.h"
#include "numbers.h"
#include "text_split.h"
#include "value_names.h"

namespace zrcli {
namespace {

struct DayName {
  const char* short_name;
  const char* long_name;
  unsigned semaine::*flag;
};

const DayName kDays[] = {
    {"mon", "monday", &semaine::monday},       {"tue", "tuesday", &semaine::tuesday},
    {"wed", "wednesday", &semaine::wednesday}, {"thu", "thursday", &semaine::thursday},
    {"fri", "friday", &semaine::friday},       {"sat", "saturday", &semaine::saturday},
    {"sun", "sunday", &semaine::sunday},
};

// The unsigned char cast keeps bytes above 0x7F from reaching std::tolower as negative values.
std::string Lower(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

struct TimeOfDay {
  unsigned hour;
  unsigned minute;
  unsigned second;
};

// Accepts two or three colon-separated fields, and a missing seconds field is filled with "0", so
// "22:00" gives 22:00:00. Hours run 0-23 and minutes and seconds 0-59. whole is the full span and
// is used only in the error texts.
TimeOfDay ParseTimeOfDay(const std::string& text, const std::string& whole) {
  std::vector<std::string> pieces = Split(text, ':');
  if (pieces.size() < 2 || pieces.size() > 3) {
    throw UsageError("the span '" + whole + "' needs two times of day, hh:mm[:ss]-hh:mm[:ss]");
  }
  pieces.resize(3, "0");
  const std::string what = "a time of day in '" + whole + "'";
  return {ParseUnsigned(pieces[0], what, 0, 23), ParseUnsigned(pieces[1], what, 0, 59),
          ParseUnsigned(pieces[2], what, 0, 59)};
}

std::string TimeOfDayText(unsigned hour, unsigned minute, unsigned second) {
  char text[48];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", hour, minute, second);
  return text;
}

}  // namespace

// Reads runs of digits, each followed by one unit letter in either case. next_unit only moves
// forward, so a unit at or before the last one is refused: "1d2h30m" passes, but "30m2h" and
// "1h1h" do not. Digits with no unit after them also end in the form error.
repeter_jour ParsePeriod(const std::string& text) {
  // A week is kept as seven days: the record has no unit of its own for it.
  static const char kUnits[] = "wdhms";
  static const uint64_t kUnitSeconds[] = {7 * 86400, 86400, 3600, 60, 1};
  uint64_t values[5] = {0, 0, 0, 0, 0};
  size_t next_unit = 0;
  size_t start = 0;
  uint64_t total = 0;
  const std::string what = "the period '" + text + "'";
  const std::string form = what + " must be numbers with units, like 1d2h30m (w, d, h, m, s in that order)";
  while (start < text.size()) {
    size_t unit_at = text.find_first_not_of("0123456789", start);
    if (unit_at == std::string::npos || unit_at == start) throw UsageError(form);
    std::string unit_text = Lower(text.substr(unit_at, 1));
    size_t unit = std::string(kUnits).find(unit_text);
    if (unit == std::string::npos || unit < next_unit) throw UsageError(form);
    // Each field is capped at INT32_MAX before it is multiplied, and total is 64-bit, so it cannot
    // overflow before the check below. For "1d2h30m" the total is 86400 + 7200 + 1800 = 95400.
    values[unit] = ParseUnsigned(text.substr(start, unit_at - start), what, 0, INT32_MAX);
    total += values[unit] * kUnitSeconds[unit];
    next_unit = unit + 1;
    start = unit_at + 1;
  }
  // An empty text skips the loop and arrives here with a total of zero.
  if (total == 0) throw UsageError(what + " must be longer than zero");
  if (total > INT32_MAX) throw UsageError(what + " is longer than 2147483647 seconds");
  // Weeks fold into days, so "2w3d" stores 17 days. The other units are kept as typed, with no
  // carrying, so "90m" stays 90 minutes.
  return repeter_jour(static_cast<unsigned>(values[0] * 7 + values[1]), static_cast<unsigned>(values[2]),
                      static_cast<unsigned>(values[3]), static_cast<unsigned>(values[4]));
}

// Zero fields are left out, so 1 day and 2 hours give "1d2h", and an all-zero period gives "0s".
std::string PeriodText(const repeter_jour& period) {
  std::string text;
  const unsigned values[] = {period.days, period.hours, period.minutes, period.seconds};
  const char units[] = "dhms";
  for (int i = 0; i < 4; ++i) {
    if (values[i] != 0) text += std::to_string(values[i]) + units[i];
  }
  return text.empty() ? "0s" : text;
}

semaine ParseWeekDays(const std::string& text) {
  semaine week(0, 0, 0, 0, 0, 0, 0);
  // An empty text is refused instead of being read as no days; "none", in any case, is how an
  // empty set is given.
  if (text.empty()) throw UsageError("no week days given: name them (mon, tue, wed, thu, fri, sat, sun) or give none");
  if (Lower(text) == "none") return week;
  for (const std::string& piece : Split(Lower(text), ',')) {
    const DayName* found = nullptr;
    for (const DayName& day : kDays) {
      // A day named twice just sets its flag again. An empty piece from Split matches no name and
      // gets the "an empty name" wording.
      if (piece == day.short_name || piece == day.long_name) found = &day;
    }
    if (found == nullptr) {
      throw UsageError((piece.empty() ? std::string("an empty name") : "'" + piece + "'") + " in '" + text +
                       "' is not a week day (mon, tue, wed, thu, fri, sat, sun, or none)");
    }
    week.*found->flag = 1;
  }
  return week;
}

semaine OtherWeekDays(const semaine& week) {
  semaine others(0, 0, 0, 0, 0, 0, 0);
  // Only a flag equal to 1 counts as set. Any other value is taken as unset and becomes 1 here.
  for (const DayName& day : kDays) others.*day.flag = week.*day.flag == 1 ? 0 : 1;
  return others;
}

std::vector<std::string> WeekDayWords() {
  std::vector<std::string> words;
  for (const DayName& day : kDays) words.push_back(day.short_name);
  return words;
}

std::vector<std::string> WeekDayNames(const semaine& week) {
  std::vector<std::string> names;
  for (const DayName& day : kDays) {
    if (week.*day.flag == 1) names.push_back(day.short_name);
  }
  return names;
}

std::string WeekDaysText(const semaine& week) {
  std::string text;
  for (const std::string& name : WeekDayNames(week)) text += (text.empty() ? "" : ",") + name;
  // An empty set gives "none", which ParseWeekDays reads back as an empty set.
  return text.empty() ? "none" : text;
}

// Splits at the first dash, so "22:00-06:00" runs from 22:00:00 to 06:00:00. No order is required
// between the two ends.
ne_pas_entre ParseHourSpan(const std::string& text) {
  if (Lower(text) == "none") return ne_pas_entre();
  size_t dash = text.find('-');
  if (dash == std::string::npos) {
    throw UsageError("the span '" + text + "' needs two times of day, hh:mm[:ss]-hh:mm[:ss]");
  }
  TimeOfDay from = ParseTimeOfDay(text.substr(0, dash), text);
  TimeOfDay to = ParseTimeOfDay(text.substr(dash + 1), text);
  // Equal ends are refused because HasHourSpan reads equal ends as no span, so the record would
  // show as "none".
  if (from.hour == to.hour && from.minute == to.minute && from.second == to.second) {
    throw UsageError("the span '" + text + "' starts where it ends and would exclude nothing (use 'none')");
  }
  return ne_pas_entre(from.hour, from.minute, from.second, to.hour, to.minute, to.second);
}

bool HasHourSpan(const ne_pas_entre& span) {
  return span.fromHour != span.toHour || span.fromMinute != span.toMinute || span.fromSecond != span.toSecond;
}

std::string SpanStartText(const ne_pas_entre& span) {
  return TimeOfDayText(span.fromHour, span.fromMinute, span.fromSecond);
}

std::string SpanEndText(const ne_pas_entre& span) { return TimeOfDayText(span.toHour, span.toMinute, span.toSecond); }

std::string HourSpanText(const ne_pas_entre& span) {
  return HasHourSpan(span) ? SpanStartText(span) + "-" + SpanEndText(span) : "none";
}

// FREQ_AT_STARTUP and any unlisted type return at once. So only once, day-repeating and
// month-repeating frequencies can get the " and at start-up" suffix. A month count of 1 reads
// "every 1 month".
std::string FrequencyText(const FREQUENCE& frequency) {
  std::string text;
  switch (frequency.GetFreqType()) {
    case FREQ_ONCE:
      text = "once";
      break;
    case FREQ_DAY_REPEAT:
      text = "every " + PeriodText(frequency.dayRepeat);
      break;
    case FREQ_MONTH_REPEAT:
      text = "every " + std::to_string(frequency.GetMois()) + (frequency.GetMois() == 1 ? " month" : " months");
      break;
    case FREQ_AT_STARTUP:
      return "at start-up";
    default:
      return "none";
  }
  return frequency.IsChaqueDemarage() ? text + " and at start-up" : text;
}

}  // namespace zrcli
