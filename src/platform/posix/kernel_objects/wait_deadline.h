#pragma once

// The moment a wait gives up, on the monotonic clock, from a timeout in
// milliseconds (INFINITE for none).

#include <time.h>

#include "zrsched/win_types.h"

namespace zrsched {

class WaitDeadline {
 public:
  explicit WaitDeadline(DWORD milliseconds);

  bool unlimited() const { return unlimited_; }
  bool immediate() const { return immediate_; }
  bool Passed() const;
  // The deadline itself; null when there is none.
  const timespec* At() const { return unlimited_ ? nullptr : &at_; }
  // The earlier of the deadline and `milliseconds` from now.
  timespec AtMost(long milliseconds) const;

 private:
  bool unlimited_;
  bool immediate_;
  timespec at_{};
};

}  // namespace zrsched
