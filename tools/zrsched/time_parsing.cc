#include "time_parsing.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "exit_status.h"
#include "text_split.h"

namespace zrcli {
namespace {

constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2037;

// A piece of 1 to max_digits decimal digits, or -1.
int Digits(const std::string& piece, size_t max_digits) {
  if (piece.empty() || piece.size() > max_digits) return -1;
  int value = 0;
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  return error == std::errc() && end == piece.data() + piece.size() ? value : -1;
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

[[noreturn]] void Refuse(const std::string& what, const std::string& text, const std::string& why) {
  throw UsageError(what + " '" + text + "' " + why);
}

void ReadDatePart(const std::string& part, CalendarFields& fields, const std::string& what, const std::string& text) {
  bool iso = part.find('-') != std::string::npos;
  std::vector<std::string> pieces = Split(part, iso ? '-' : '/');
  if (pieces.size() != 3) Refuse(what, text, "is not a date (dd/mm/yyyy or yyyy-mm-dd)");
  fields.year = Digits(pieces[iso ? 0 : 2], 4);
  fields.month = Digits(pieces[1], 2);
  fields.day = Digits(pieces[iso ? 2 : 0], 2);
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
  fields.second = pieces.size() == 3 ? Digits(pieces[2], 2) : 0;
  if (fields.hour < 0 || fields.minute < 0 || fields.second < 0) {
    Refuse(what, text, "has no time of day (hh:mm or hh:mm:ss)");
  }
  if (fields.hour > 23 || fields.minute > 59 || fields.second > 59) Refuse(what, text, "is not a time of day");
}

}  // namespace

CalendarFields ParseDateTime(const std::string& text, const std::string& what) {
  size_t gap = text.find_first_of(" T");
  if (gap == std::string::npos) Refuse(what, text, "needs a date and a time (\"dd/mm/yyyy hh:mm[:ss]\")");
  CalendarFields fields;
  ReadDatePart(text.substr(0, gap), fields, what, text);
  size_t time_start = text.find_first_not_of(' ', gap + 1);
  ReadTimePart(time_start == std::string::npos ? "" : text.substr(time_start), fields, what, text);
  if (ToTime(fields).GetTime() == -1) Refuse(what, text, "cannot be held as a 32-bit time");
  return fields;
}

CalendarFields ParseDate(const std::string& text, const std::string& what) {
  CalendarFields fields;
  ReadDatePart(text, fields, what, text);
  return fields;
}

CTime ParseMoment(const std::string& text, const std::string& what) {
  if (text == "now") return CTime::GetCurrentTime();
  return ToTime(ParseDateTime(text, what));
}

CTime ToTime(const CalendarFields& f) { return CTime(f.year, f.month, f.day, f.hour, f.minute, f.second); }

std::string StartDateText(const CalendarFields& f) {
  char text[80];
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
