#pragma once

// The occurrences of an intra-day repetition, and the search for the first
// one that the task's exclusions allow.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/start_time.h"
#include "zrsched/ctime.h"
#include "zrsched/task_config.h"

namespace zrsched {

// The largest daylight-saving shift any zone makes, with room to spare: a
// clock time lies within it of its occurrence.
inline constexpr int64_t kLargestShift = 3 * 3600;

// Occurrence k (k >= 1) of a repetition every `period` seconds from the
// start S: C(k) = S + k * period real seconds, and its clock time T(k), the
// instant whose clock reads the start's clock advanced by k * period (C(k)
// moved back by the daylight-saving shift between S and C(k)), so that
// occurrences keep their time of day across clock changes.
class DayRepetition {
 public:
  DayRepetition(const StartFields& start, int64_t period);

  int64_t Period() const { return period_; }
  CTime Start() const { return start_; }
  CTime StartWallClock() const { return start_wall_; }
  // C(k) as a plain count of seconds, which may lie beyond the 32-bit range.
  int64_t OccurrenceSeconds(int64_t k) const { return start_.GetTime() + k * period_; }
  CTime Occurrence(int64_t k) const { return CTime(static_cast<__time32_t>(OccurrenceSeconds(k))); }
  // T(k) as a plain count of seconds, which may lie beyond the 32-bit range.
  int64_t ClockSeconds(int64_t k) const { return OccurrenceSeconds(k) - Shift(k); }
  CTime ClockTime(int64_t k) const { return CTime(static_cast<__time32_t>(ClockSeconds(k))); }
  // The first k >= 1 whose C(k) is at or after the count of seconds.
  int64_t FirstOccurrenceFrom(int64_t seconds) const;
  // How far the clock of T(k) reads from the start's clock advanced by
  // k periods: 0 while the zone keeps the start's standard offset, other
  // values near a daylight-saving change (where T(k) and C(k) lie on
  // either side of it) and for good after a change of standard offset.
  // REQUIRES: clock_time is ClockTime(k), and local its local fields.
  int64_t Phase(int64_t k, CTime clock_time, const struct tm& local) const;
  // REQUIRES: every instant from ClockTime(k) up to `until` is excluded.
  // The first occurrence after k whose clock time may lie outside that run,
  // every one in between lying inside it: by even spacing of the clock
  // times from k's while the shift keeps k's, and, far from both ends of a
  // long run, because a clock time lies within kLargestShift of its
  // occurrence.
  int64_t FirstReaching(int64_t k, CTime until) const;

 private:
  // The daylight-saving shift between S and C(k): 0, or plus or minus an hour.
  int64_t Shift(int64_t k) const;
  // The first occurrence in (k, last] whose shift differs from k's, last + 1
  // when there is none. REQUIRES: their occurrences lie within a few hours,
  // so that the shift changes at most once among them.
  int64_t FirstWithOtherShift(int64_t k, int64_t last) const;
  // W(t) - t: how far t's clock reads ahead of standard time.
  int64_t DaylightAdvance(CTime t) const;

  // W(t) - t for each UTC offset met so far: it is the same for every
  // instant with that offset, and working it out is the dearest step.
  struct KnownAdvance {
    long utc_offset;
    int daylight;
    int64_t advance;
  };

  CTime start_;
  CTime start_wall_;
  // The start's clock reading as a count of seconds.
  int64_t start_reading_;
  int64_t period_;
  mutable std::vector<KnownAdvance> known_advances_;
};

}  // namespace zrsched
