/*
 * Occurrences excluded at one phase form a stretch, which becomes proof of that phase once it
 * spans a whole cycle. A missing or already proven phase, or a call to Passed(), ends the current
 * stretch.
 */
#include "engine/weekly_pattern.h"

#include <algorithm>
#include <numeric>

namespace zrsched {

namespace {

constexpr int64_t kSecondsPerWeek = 7 * 86400;

}  // namespace

// A one-hour period gives a gcd of 3600, so the cycle is 604800 / 3600 = 168 occurrences.
WeeklyPattern::WeeklyPattern(int64_t period) : cycle_(kSecondsPerWeek / std::gcd(period, kSecondsPerWeek)) {}

void WeeklyPattern::Covered(int64_t k, int64_t next, std::optional<int64_t> phase) {
  if (!phase || Proves(*phase)) {
    stretch_start_.reset();
    return;
  }
  if (!stretch_start_ || stretch_phase_ != *phase) {
    stretch_start_ = k;
    stretch_phase_ = *phase;
  }
  if (next - *stretch_start_ >= cycle_) {
    proven_phases_.push_back(*phase);
    stretch_start_.reset();
  }
}

bool WeeklyPattern::Proves(int64_t phase) const {
  return std::find(proven_phases_.begin(), proven_phases_.end(), phase) != proven_phases_.end();
}

}  // namespace zrsched
