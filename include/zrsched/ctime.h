#pragma once

// CTime: a point in time as a signed 32-bit count of seconds since
// 1 January 1970 UTC, built from and broken into local calendar fields of
// the process's time zone (TZ). CTimeSpan: a signed number of seconds.

#include <cstdint>
#include <ctime>

#include "zrsched/cstring.h"
#include "zrsched/export.h"

// Windows' C runtime declares this type itself.
#ifndef _WIN32
typedef int32_t __time32_t;
#endif

class ZRSCHED_API CTimeSpan {
 public:
  CTimeSpan() = default;
  CTimeSpan(int64_t seconds) : seconds_(seconds) {}  // NOLINT: a span is its seconds
  CTimeSpan(long days, int hours, int minutes, int seconds);

  int64_t GetTotalSeconds() const { return seconds_; }
  int64_t GetDays() const { return seconds_ / 86400; }
  int64_t GetTotalHours() const { return seconds_ / 3600; }
  int64_t GetTotalMinutes() const { return seconds_ / 60; }

  auto operator<=>(const CTimeSpan&) const = default;

 private:
  int64_t seconds_ = 0;
};

class ZRSCHED_API CTime {
 public:
  CTime() = default;
  CTime(__time32_t seconds) : time_(seconds) {}  // NOLINT: a time is its seconds
  // Local calendar fields; month 1-12. Out-of-range fields are normalised as
  // mktime does (month 13 is January of the next year, day 31 of a 30-day
  // month the 1st of the next). daylight: -1 lets the zone decide, 0 reads
  // the fields as standard time, 1 as daylight time. A clock reading that
  // occurs twice gives the earlier instant with -1; one that the zone skips
  // is read with the offset in force before the change. Fields whose instant
  // does not fit in 32 bits give the time -1.
  CTime(int year, int month, int day, int hour, int minute, int second, int daylight = -1);

  static CTime GetCurrentTime();

  __time32_t GetTime() const { return time_; }
  int GetYear() const;
  int GetMonth() const;      // 1-12
  int GetDay() const;        // 1-31
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday ... 7 = Saturday
  // Local fields as the C library gives them (tm_year from 1900, tm_mon 0-11).
  struct tm* GetLocalTm(struct tm* out) const;
  // strftime of the local fields.
  CString Format(const char* format) const;

  auto operator<=>(const CTime&) const = default;

  CTimeSpan operator-(const CTime& other) const {
    return CTimeSpan(static_cast<int64_t>(time_) - other.time_);
  }
  // The sum wraps to 32 bits, as the count of seconds does.
  CTime operator+(const CTimeSpan& span) const;
  CTime operator-(const CTimeSpan& span) const;
  CTime& operator+=(const CTimeSpan& span) { return *this = *this + span; }
  CTime& operator-=(const CTimeSpan& span) { return *this = *this - span; }

 private:
  __time32_t time_ = 0;
};
