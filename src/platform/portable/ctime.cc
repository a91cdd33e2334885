#include "zrsched/ctime.h"

#include <ctime>
#include <limits>
#include <optional>

#include "platform/time_zone.h"

namespace {

using zrsched::SettledLocalClockFields;
using zrsched::UtcOffsetOf;

constexpr int64_t kInvalid = -1;

bool FitsIn32Bits(int64_t seconds) {
  return seconds >= std::numeric_limits<int32_t>::min() && seconds <= std::numeric_limits<int32_t>::max();
}

// The month carried into the year in 64 bits, as mktime would carry it, so
// that no field overflows on the way; none when the year is beyond what the
// C library's fields hold, an instant no 32-bit time can reach.
std::optional<struct tm> FieldsToTm(int year, int month, int day, int hour, int minute, int second, int daylight) {
  const int64_t months_from_january = int64_t{month} - 1;
  const int64_t carried_years = months_from_january >= 0 ? months_from_january / 12 : (months_from_january - 11) / 12;
  const int64_t years_from_1900 = int64_t{year} - 1900 + carried_years;
  if (years_from_1900 < std::numeric_limits<int>::min() || years_from_1900 > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  struct tm fields = {};
  fields.tm_year = static_cast<int>(years_from_1900);
  fields.tm_mon = static_cast<int>(months_from_january - 12 * carried_years);
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = daylight;
  return fields;
}

// mktime with the daylight flag -1, made independent of whatever mktime was
// asked before: glibc resolves an ambiguous or skipped clock reading by a
// guess carried over from its previous call. A reading shown by two instants
// (the hour repeated when clocks go back) gives the earlier one; a reading
// that no instant shows (the hour skipped when clocks go forward) is read
// with the offset in force before the change, which is the later candidate.
int64_t ZoneDecidedMktime(const struct tm& fields) {
  struct tm wanted;
  // Normalises the fields; fields past what a calendar year holds name no
  // instant.
  if (!zrsched::UtcClockFields(zrsched::SecondsOfUtcFields(fields), &wanted)) return kInvalid;
  zrsched::SettleLocalZone();
  if (const std::optional<int64_t> shown = zrsched::EarliestInstantShowing(wanted)) return *shown;
  return zrsched::ReadWithOffsetBefore(wanted);
}

struct tm LocalFields(__time32_t seconds) {
  struct tm fields = {};
  if (!zrsched::LocalClockFields(seconds, &fields)) fields = {};
  return fields;
}

}  // namespace

CTimeSpan::CTimeSpan(long days, int hours, int minutes, int seconds)
    : seconds_(static_cast<int64_t>(days) * 86400 + static_cast<int64_t>(hours) * 3600 +
               static_cast<int64_t>(minutes) * 60 + seconds) {}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int daylight) {
  std::optional<struct tm> fields = FieldsToTm(year, month, day, hour, minute, second, daylight);
  if (!fields) {
    time_ = static_cast<__time32_t>(kInvalid);
    return;
  }
  const int64_t instant = daylight < 0 ? ZoneDecidedMktime(*fields) : zrsched::InstantOfFlaggedReading(*fields);
  time_ = static_cast<__time32_t>(FitsIn32Bits(instant) ? instant : kInvalid);
}

CTime CTime::GetCurrentTime() { return CTime(static_cast<__time32_t>(std::time(nullptr))); }

int CTime::GetYear() const { return LocalFields(time_).tm_year + 1900; }
int CTime::GetMonth() const { return LocalFields(time_).tm_mon + 1; }
int CTime::GetDay() const { return LocalFields(time_).tm_mday; }
int CTime::GetHour() const { return LocalFields(time_).tm_hour; }
int CTime::GetMinute() const { return LocalFields(time_).tm_min; }
int CTime::GetSecond() const { return LocalFields(time_).tm_sec; }
int CTime::GetDayOfWeek() const { return LocalFields(time_).tm_wday + 1; }

struct tm* CTime::GetLocalTm(struct tm* out) const {
  *out = LocalFields(time_);
  return out;
}

CString CTime::Format(const char* format) const {
  const struct tm fields = LocalFields(time_);
  char text[256];
  const size_t length = strftime(text, sizeof text, format, &fields);
  return CString(text, static_cast<int>(length));
}

CTime CTime::operator+(const CTimeSpan& span) const {
  return CTime(static_cast<__time32_t>(static_cast<uint32_t>(time_) + static_cast<uint64_t>(span.GetTotalSeconds())));
}

CTime CTime::operator-(const CTimeSpan& span) const {
  return CTime(static_cast<__time32_t>(static_cast<uint32_t>(time_) - static_cast<uint64_t>(span.GetTotalSeconds())));
}
