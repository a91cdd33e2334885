#pragma once

// The C library's calendar fields of a reading written the usual way
// (month 1-12), the rest left zero.

#include <ctime>

inline struct tm CalendarFields(int year, int month, int day, int hour, int minute, int second) {
  struct tm fields = {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return fields;
}
