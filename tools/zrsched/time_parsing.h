#pragma once

// Dates and times typed on the command line, and the texts the library
// keeps them in. Accepted forms: "dd/mm/yyyy hh:mm[:ss]" and
// "yyyy-mm-dd hh:mm[:ss]" (a "T" may join ISO date and time, and an offset
// from UTC such as "+01:00" or "Z" may follow the time, as the program
// prints moments: that moment is then meant, whatever the local clock read
// at it); dates alone
// as "dd/mm/yyyy" or "yyyy-mm-dd". Impossible dates (31/04, 29/02 outside
// leap years, hour 24...) are refused, as are years outside 1970-2037, which
// the library's 32-bit times cannot hold.

#include <string>

#include "zrsched/ctime.h"

namespace zrcli {

struct CalendarFields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Throw UsageError naming what when the text is not a valid date and time.
// A time with an offset from UTC is given as the local fields of its moment.
CalendarFields ParseDateTime(const std::string& text, const std::string& what);
CalendarFields ParseDate(const std::string& text, const std::string& what);
// "now", a date and time in local time, or one with an offset from UTC,
// which names one moment even in the hour a backward clock change repeats.
CTime ParseMoment(const std::string& text, const std::string& what);

// The local time of the fields (the zone decides whether daylight saving
// time is in force).
CTime ToTime(const CalendarFields& fields);
// "dd/mm/yyyy hh:mm:ss": the start date and time form of a task.
std::string StartDateText(const CalendarFields& fields);
// "dd/mm/yyyy": the form of a holiday entry.
std::string DateText(const CalendarFields& fields);
// A moment as "dd/mm/yyyy hh:mm:ss" in local time.
std::string LocalTimeText(CTime time);

}  // namespace zrcli
