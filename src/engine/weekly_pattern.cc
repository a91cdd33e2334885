#include "engine/weekly_pattern.h"

#include <numeric>

namespace zrsched {

namespace {

constexpr int64_t kSecondsPerWeek = 7 * 86400;

}  // namespace

WeeklyPattern::WeeklyPattern(int64_t period) : cycle_(kSecondsPerWeek / std::gcd(period, kSecondsPerWeek)) {}

void WeeklyPattern::Covered(int64_t k, int64_t next, bool by_clock_reading) {
  if (complete_) return;
  if (!by_clock_reading) {
    stretch_start_.reset();
    return;
  }
  if (!stretch_start_) stretch_start_ = k;
  complete_ = next - *stretch_start_ >= cycle_;
}

}  // namespace zrsched
