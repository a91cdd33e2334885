/*
 * Turns a millisecond timeout into an absolute CLOCK_MONOTONIC time once, at construction, so
 * repeated sleeps in one wait share a single end point.
 */
#include "platform/posix/kernel_objects/wait_deadline.h"

#include "platform/kernel_objects.h"

namespace zrsched {
namespace {

constexpr long kNanosecondsPerSecond = 1000000000L;

timespec Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

timespec Later(timespec from, unsigned long long milliseconds) {
  from.tv_sec += static_cast<time_t>(milliseconds / 1000);
  from.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  // One carry is enough, since both nanosecond parts are below a second: 0.6 s plus 900 ms gives
  // 1.5e9 ns, which carries to 1 s and 0.5e9 ns.
  if (from.tv_nsec >= kNanosecondsPerSecond) {
    from.tv_sec += 1;
    from.tv_nsec -= kNanosecondsPerSecond;
  }
  return from;
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

WaitDeadline::WaitDeadline(DWORD milliseconds)
    : unlimited_(milliseconds == INFINITE), immediate_(milliseconds == 0) {
  if (!unlimited_) at_ = Later(Now(), milliseconds);
}

// The deadline has passed once now reaches at_, equality included. An unlimited deadline never
// passes.
bool WaitDeadline::Passed() const { return !unlimited_ && !Before(Now(), at_); }

timespec WaitDeadline::AtMost(long milliseconds) const {
  const timespec soon = Later(Now(), static_cast<unsigned long long>(milliseconds));
  // For an unlimited wait this is always now plus milliseconds.
  return unlimited_ || Before(soon, at_) ? soon : at_;
}

}  // namespace zrsched
