/*
 * Parses typed dates and times into calendar fields or a CTime, and formats them back as text.
 * ReadDateTime splits the text at the first space or 'T' into a date part (dd/mm/yyyy or
 * yyyy-mm-dd) and a time part. It also cuts off an optional UTC offset. With an offset, the fields
 * are turned into a moment through timegm and read back as local fields. Without one, the fields
 * are taken as local time. Years must lie between 1970 and 2037 and the result must fit a 32-bit
 * CTime. Each refusal throws UsageError naming the value and the typed text.
 */
#include "time_parsing.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "exit_status.h"
#include "text_split.h"

namespace zrcli {
namespace {

// These bounds are checked both on the typed year and on the local year after converting an
// offset.
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2037;

// A piece of 1 to max_digits decimal digits, or -1.
int Digits(const std::string& piece, size_t max_digits) {
  // The length check runs before parsing, so "123" with max_digits 2 gives -1. The end check
  // refuses trailing text such as "1a".
  if (piece.empty() || piece.size() > max_digits) return -1;
  int value = 0;
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  return error == std::errc() && end == piece.data() + piece.size() ? value : -1;
}

// Uses the Gregorian leap rule: 2000 and 2004 give 29 for February. month must already be 1 to 12.
// At the call that checks the day, the month tests come first and || stops before this call for a
// bad month.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

[[noreturn]] void Refuse(const std::string& what, const std::string& text, const std::string& why) {
  throw UsageError(what + " '" + text + "' " + why);
}

void ReadDatePart(const std::string& part, CalendarFields& fields, const std::string& what, const std::string& text) {
  // A '-' anywhere selects the ISO order. "2006-03-01" and "01/03/2006" both give year 2006, month
  // 3, day 1.
  bool iso = part.find('-') != std::string::npos;
  std::vector<std::string> pieces = Split(part, iso ? '-' : '/');
  if (pieces.size() != 3) Refuse(what, text, "is not a date (dd/mm/yyyy or yyyy-mm-dd)");
  fields.year = Digits(pieces[iso ? 0 : 2], 4);
  fields.month = Digits(pieces[1], 2);
  fields.day = Digits(pieces[iso ? 2 : 0], 2);
  // The year piece must be exactly four digits, so "01/03/06" is refused even though "06" parses.
  if (fields.year < 0 || fields.month < 0 || fields.day < 0 || pieces[iso ? 0 : 2].size() != 4) {
    Refuse(what, text, "is not a date (dd/mm/yyyy or yyyy-mm-dd)");
  }
  if (fields.year < kFirstYear || fields.year > kLastYear) {
    Refuse(what, text, "lies outside the years " + std::to_string(kFirstYear) + " to " + std::to_string(kLastYear));
  }
  if (fields.month < 1 || fields.month > 12 || fields.day < 1 || fields.day > DaysInMonth(fields.year, fields.month)) {
    Refuse(what, text, "is not a day of the calendar");
  }
}

void ReadTimePart(const std::string& part, CalendarFields& fields, const std::string& what, const std::string& text) {
  std::vector<std::string> pieces = Split(part, ':');
  if (pieces.size() < 2 || pieces.size() > 3) Refuse(what, text, "has no time of day (hh:mm or hh:mm:ss)");
  fields.hour = Digits(pieces[0], 2);
  fields.minute = Digits(pieces[1], 2);
  // Seconds default to 0 when only hh:mm is given.
  fields.second = pieces.size() == 3 ? Digits(pieces[2], 2) : 0;
  if (fields.hour < 0 || fields.minute < 0 || fields.second < 0) {
    Refuse(what, text, "has no time of day (hh:mm or hh:mm:ss)");
  }
  if (fields.hour > 23 || fields.minute > 59 || fields.second > 59) Refuse(what, text, "is not a time of day");
}

// Cuts the offset from UTC that may end an ISO 8601 time ("Z", "+01:00",
// "-0500", "+01") from part and gives it in seconds east of UTC.
std::optional<long> TakeOffset(std::string& part, const std::string& what, const std::string& text) {
  // A trailing Z or z means UTC and is removed, giving an offset of 0.
  if (!part.empty() && (part.back() == 'Z' || part.back() == 'z')) {
    part.pop_back();
    return 0;
  }
  // Only the time part is searched, so the dashes of an ISO date are never taken as a sign.
  const size_t sign_at = part.find_first_of("+-");
  if (sign_at == std::string::npos) return std::nullopt;
  const long sign = part[sign_at] == '-' ? -1 : 1;
  std::string offset = part.substr(sign_at + 1);
  part.resize(sign_at);
  // "01:00" is reduced to "0100". Then "+01:00" and "+0100" both give 3600, "-0500" gives -18000,
  // and "+01" gives 3600.
  if (offset.size() == 5 && offset[2] == ':') offset.erase(2, 1);
  const int hours = offset.size() == 2 || offset.size() == 4 ? Digits(offset.substr(0, 2), 2) : -1;
  const int minutes = offset.size() == 4 ? Digits(offset.substr(2), 2) : 0;
  if (hours < 0 || hours > 14 || minutes < 0 || minutes > 59) {
    Refuse(what, text, "has an offset from UTC that is not Z, +hh:mm or -hh:mm");
  }
  return sign * (hours * 3600L + minutes * 60L);
}

// A date and time as typed, with the offset from UTC that followed it, if any.
struct TypedDateTime {
  CalendarFields fields;
  std::optional<long> offset;
};

// "2006-03-01T08:00Z" splits at the T. Spaces after the gap are skipped. The offset is cut before
// the time is read, so ReadTimePart sees only hh:mm[:ss].
TypedDateTime ReadDateTime(const std::string& text, const std::string& what) {
  size_t gap = text.find_first_of(" T");
  if (gap == std::string::npos) Refuse(what, text, "needs a date and a time (\"dd/mm/yyyy hh:mm[:ss]\")");
  TypedDateTime typed;
  ReadDatePart(text.substr(0, gap), typed.fields, what, text);
  size_t time_start = text.find_first_not_of(' ', gap + 1);
  std::string time_part = time_start == std::string::npos ? "" : text.substr(time_start);
  typed.offset = TakeOffset(time_part, what, text);
  ReadTimePart(time_part, typed.fields, what, text);
  return typed;
}

// The moment that fields name at offset seconds east of UTC. The fields are
// read as UTC and never as local time: in the hour a backward change of the
// clock repeats, a local reading would pick one of two moments.
time_t MomentAtOffset(const CalendarFields& fields, long offset) {
  struct tm at_offset = {};
  at_offset.tm_year = fields.year - 1900;
  at_offset.tm_mon = fields.month - 1;
  at_offset.tm_mday = fields.day;
  at_offset.tm_hour = fields.hour;
  at_offset.tm_min = fields.minute;
  at_offset.tm_sec = fields.second;
  // timegm reads the fields as UTC, and subtracting the offset gives the moment. For example,
  // 08:00 at +01:00 is 07:00 UTC.
  return timegm(&at_offset) - offset;
}

// The local date and time of moment, refused outside the years the
// library's times hold.
CalendarFields LocalFieldsOf(time_t moment, const std::string& what, const std::string& text) {
  // localtime_r turns the moment into the local calendar fields, and the year range is checked on
  // those fields.
  struct tm local = {};
  if (localtime_r(&moment, &local) == nullptr || local.tm_year + 1900 < kFirstYear ||
      local.tm_year + 1900 > kLastYear) {
    Refuse(what, text, "lies outside the years " + std::to_string(kFirstYear) + " to " + std::to_string(kLastYear));
  }
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

CTime HeldTime(CTime time, const std::string& what, const std::string& text) {
  // A CTime whose GetTime is -1 is refused as not holdable.
  if (time.GetTime() == -1) Refuse(what, text, "cannot be held as a 32-bit time");
  return time;
}

}  // namespace

CalendarFields ParseDateTime(const std::string& text, const std::string& what) {
  TypedDateTime typed = ReadDateTime(text, what);
  // With an offset, the typed fields are replaced by the local fields of that moment. Without one,
  // they are used as typed. In both cases they must convert to a CTime.
  if (typed.offset) typed.fields = LocalFieldsOf(MomentAtOffset(typed.fields, *typed.offset), what, text);
  HeldTime(ToTime(typed.fields), what, text);
  return typed.fields;
}

CalendarFields ParseDate(const std::string& text, const std::string& what) {
  CalendarFields fields;
  // Reads only a date and skips the 32-bit time check.
  ReadDatePart(text, fields, what, text);
  return fields;
}

CTime ParseMoment(const std::string& text, const std::string& what) {
  // Without an offset, the fields are read as local time. With one, the moment is built from UTC,
  // so a repeated local hour is never ambiguous.
  if (text == "now") return CTime::GetCurrentTime();
  const TypedDateTime typed = ReadDateTime(text, what);
  if (!typed.offset) return HeldTime(ToTime(typed.fields), what, text);
  const time_t moment = MomentAtOffset(typed.fields, *typed.offset);
  LocalFieldsOf(moment, what, text);  // refuses a moment outside the years held
  return HeldTime(CTime(static_cast<__time32_t>(moment)), what, text);
}

CTime ToTime(const CalendarFields& f) { return CTime(f.year, f.month, f.day, f.hour, f.minute, f.second); }

std::string StartDateText(const CalendarFields& f) {
  char text[80];
  // For example, 1 March 2006 at 08:00:00 gives "01/03/2006 08:00:00", the form that
  // ApplyTaskOptions stores as the start.
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", f.day, f.month, f.year, f.hour, f.minute, f.second);
  return text;
}

std::string DateText(const CalendarFields& f) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", f.day, f.month, f.year);
  return text;
}

std::string LocalTimeText(CTime time) { return time.Format("%d/%m/%Y %H:%M:%S").GetString(); }

}  // namespace zrcli
