#pragma once

// Whether the excluded occurrences seen so far prove that every occurrence
// whose clock reads at a given phase from the start's clock is excluded.
//
// An occurrence at phase p reads the start's clock advanced by a whole
// number of periods and by p, so for a fixed p its week day and time of
// day, and with them the week-day and hours tests, repeat with the
// occurrence's number modulo the cycle 604800 / gcd(period, 604800). Once
// a whole cycle of consecutive occurrences at one phase has been excluded
// by those two tests alone, every later one at that phase is excluded too;
// holidays only ever exclude more. The phase stays the same between clock
// changes; a change of standard offset moves it for good, and the pattern
// then has to be seen again at the new phase.

#include <cstdint>
#include <optional>
#include <vector>

namespace zrsched {

class WeeklyPattern {
 public:
  explicit WeeklyPattern(int64_t period);

  // Occurrences [k, next) are excluded; `phase` when all of them read at
  // that phase and are excluded by their week day or hours, none when a
  // holiday or a change of phase among them leaves the pattern unproven.
  void Covered(int64_t k, int64_t next, std::optional<int64_t> phase);
  // Occurrence k was passed over untested.
  void Passed() { stretch_start_.reset(); }
  // Every occurrence at this phase is excluded.
  bool Proves(int64_t phase) const;
  bool ProvesAny() const { return !proven_phases_.empty(); }

 private:
  int64_t cycle_;
  std::optional<int64_t> stretch_start_;
  int64_t stretch_phase_ = 0;
  std::vector<int64_t> proven_phases_;
};

}  // namespace zrsched
