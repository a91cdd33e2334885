#include <algorithm>
#include <optional>

#include "engine/clock_periods.h"
#include "engine/free_time_search.h"
#include "engine/reading_exclusions.h"
#include "engine/search_bound.h"
#include "engine/start_time.h"
#include "engine/wall_clock.h"
#include "platform/time_zone.h"

namespace zrsched {

namespace {

// How far ahead the zone is looked at before the occurrences in between
// are tested: two days at first, doubling up to sixteen, so that little is
// looked at in vain when an early occurrence is allowed.
constexpr int64_t kFirstLookAhead = 2 * 86400;
constexpr int64_t kLongestLookAhead = 16 * 86400;

// The occurrences of the repetition on the wall clock: the start's wall
// clock advanced by whole periods, the start itself not counted.
class WallClockGrid {
 public:
  WallClockGrid(int64_t start_wall, int64_t period) : start_wall_(start_wall), period_(period) {}

  // The first instant at or after `from` of an occurrence whose wall clock
  // reads `shift` ahead of its instant.
  int64_t FirstRunFrom(int64_t from, int64_t shift) const {
    const int64_t k = std::max<int64_t>(1, CeilDiv(from + shift - start_wall_, period_));
    return start_wall_ + k * period_ - shift;
  }

 private:
  int64_t start_wall_;
  int64_t period_;
};

// The first run at or after a moment that the task's exclusions allow. An
// occurrence runs at the first instant whose wall clock shows it; one that
// falls in a gap the clock jumps over runs at the instant its wall clock
// names with the amount in force before the gap (02:30 in a gap from 02:00
// to 03:00 runs at 03:30), so that none runs early and none is dropped;
// one the clock shows twice runs at its first showing. Exclusions are
// judged on the instant of the run.
class RunSearch {
 public:
  RunSearch(const CTaskConfig& task, WallClockGrid grid, int64_t last) : exclusions_(task), grid_(grid), last_(last) {}

  std::optional<int64_t> From(int64_t now) {
    SettleLocalZone();
    ClockPeriod period = ClockPeriodHolding(now);
    for (int64_t from = now; from <= last_;) {
      const std::optional<int64_t> in_gap = InGap(period, from);
      // Wall clocks shown a second time after a change were run at their
      // first showing.
      const int64_t shown_once_from = period.begins + std::max<int64_t>(0, -period.Jump());
      const PeriodSearch found = InPeriod(period, std::max(from, shown_once_from), in_gap.value_or(last_ + 1));
      if (found.run) return found.run;
      if (in_gap || !found.change) return in_gap;
      period = ClockPeriodAfter(period, *found.change);
      from = *found.change;
    }
    return std::nullopt;
  }

 private:
  // The run found in a period, or else the change that ends the period.
  struct PeriodSearch {
    std::optional<int64_t> run;
    std::optional<int64_t> change;
  };

  // The first allowed run in the period from `from` on and before `until`,
  // the zone looked at ahead of the runs tested, so that the search ends
  // the period at its change.
  PeriodSearch InPeriod(const ClockPeriod& period, int64_t from, int64_t until) {
    int64_t look_ahead = kFirstLookAhead;
    for (int64_t piece = from; piece < until; look_ahead = std::min(2 * look_ahead, kLongestLookAhead)) {
      const int64_t piece_end = std::min(piece + look_ahead, until);
      const std::optional<int64_t> change = SettledClockChangeAfter(piece, piece_end);
      const int64_t end = change.value_or(piece_end);
      if (const std::optional<int64_t> run = FirstAllowed(piece, end, period.daylight_amount, period)) return {run, {}};
      if (change) return {{}, change};
      piece = end;
    }
    return {};
  }

  // The first allowed run at or after `from` of the occurrences whose wall
  // clock the change into the period jumps over: they run just after it.
  std::optional<int64_t> InGap(const ClockPeriod& period, int64_t from) {
    if (period.Jump() <= 0) return std::nullopt;
    const int64_t gap_end = period.begins + std::min(period.Jump(), kLongestJump);
    return FirstAllowed(std::max(from, period.begins), std::min(gap_end, last_ + 1), period.amount_before, period);
  }

  // The first allowed run in [from, until) of the occurrences whose wall
  // clock reads `shift` ahead of their instant, the clock keeping the
  // period's offset throughout.
  std::optional<int64_t> FirstAllowed(int64_t from, int64_t until, int64_t shift, const ClockPeriod& period) {
    const int64_t offset = period.setting.utc_offset;
    for (int64_t run = grid_.FirstRunFrom(from, shift); run < until;) {
      const int64_t reading = run + offset;
      const int64_t worth_testing = exclusions_.FirstWorthTesting(reading);
      if (worth_testing == reading) return run;
      run = grid_.FirstRunFrom(worth_testing - offset, shift);
    }
    return std::nullopt;
  }

  ReadingExclusions exclusions_;
  WallClockGrid grid_;
  int64_t last_;
};

int AnswerFrom(CTime now, std::optional<int64_t> run) {
  return run ? AnswerSeconds(*run - now.GetTime()) : 0;
}

}  // namespace

int DayRepeatFreeTime(const CTaskConfig& task, CTime now) {
  const int64_t period = static_cast<int32_t>(task.Freq.GetSec());
  if (period <= 0) return 0;
  const StartFields fields = ReadStartFields(task);
  const CTime start = StartTimeOf(fields);
  if (now < start && task.Exclusion(start) == 0) return AnswerSeconds(SecondsBetween(now, start));
  const WallClockGrid grid(StartWallClock(fields), period);
  const int64_t last = SearchEnd(std::max(now, start));
  return AnswerFrom(now, RunSearch(task, grid, last).From(now.GetTime()));
}

}  // namespace zrsched
