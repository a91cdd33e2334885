#pragma once

// Whether the excluded occurrences seen so far prove that every occurrence
// whose clock keeps in step with the start's is excluded.
//
// Such an occurrence reads the start's clock advanced by a whole number of
// periods, so its week day and time of day, and with them the week-day and
// hours tests, repeat with the occurrence's number modulo the cycle
// 604800 / gcd(period, 604800). Once a whole cycle of consecutive
// occurrences has been excluded by those two tests alone, every later one
// in step is excluded too; holidays only ever exclude more.

#include <cstdint>
#include <optional>

namespace zrsched {

class WeeklyPattern {
 public:
  explicit WeeklyPattern(int64_t period);

  // Occurrences [k, next) are excluded; by_clock_reading when by the week
  // day or the hours of occurrences in step with the start's clock.
  void Covered(int64_t k, int64_t next, bool by_clock_reading);
  // Occurrence k was passed over untested.
  void Passed() { stretch_start_.reset(); }
  // A whole cycle has been excluded by the clock reading.
  bool Complete() const { return complete_; }

 private:
  int64_t cycle_;
  std::optional<int64_t> stretch_start_;
  bool complete_ = false;
};

}  // namespace zrsched
