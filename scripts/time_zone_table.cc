// Prints, for instants every 3 h 17 min 13 s across 1995-2037, the local
// fields of the process's time zone, the offset they show, and the instants
// CTime finds for those fields with the daylight flag -1, 0 and 1: a table
// to compare between systems (scripts/compare_windows_time_zones.sh).

#include <cstdio>

#include "platform/time_zone.h"
#include "zrsched/ctime.h"

int main() {
  constexpr int64_t kFrom = 788918400;    // 1 January 1995
  constexpr int64_t kUntil = 2145916800;  // 1 January 2038
  constexpr int64_t kStep = 3 * 3600 + 17 * 60 + 13;
  for (int64_t t = kFrom; t < kUntil; t += kStep) {
    struct tm l;
    if (!zrsched::LocalClockFields(t, &l)) {
      std::printf("%lld none\n", static_cast<long long>(t));
      continue;
    }
    const int year = l.tm_year + 1900;
    const int month = l.tm_mon + 1;
    auto instant = [&](int daylight) {
      return static_cast<int>(CTime(year, month, l.tm_mday, l.tm_hour, l.tm_min, l.tm_sec, daylight).GetTime());
    };
    std::printf("%lld %04d-%02d-%02d %02d:%02d:%02d %ld %d %d %d | %d %d %d\n", static_cast<long long>(t), year, month,
                l.tm_mday, l.tm_hour, l.tm_min, l.tm_sec, zrsched::UtcOffsetOf(l, t), l.tm_isdst, l.tm_wday, l.tm_yday,
                instant(-1), instant(0), instant(1));
  }
}
