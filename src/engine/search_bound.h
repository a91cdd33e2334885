#pragma once

// How far the candidate searches look ahead.

#include <cstdint>
#include <limits>

#include "zrsched/ctime.h"

namespace zrsched {

// A little over ten years of days, and of months.
inline constexpr int64_t kSearchSeconds = 3660LL * 86400;
inline constexpr int kSearchMonths = 121;

// The last instant a search from `from` looks at: ten years on, or the last
// count of seconds a time holds, whichever comes first.
inline int64_t SearchEnd(CTime from) {
  return std::min<int64_t>(int64_t{from.GetTime()} + kSearchSeconds, std::numeric_limits<int32_t>::max());
}

// Seconds to the answer of a search: a count that a signed 32-bit answer
// cannot hold lies past every search's reach, and answers as its end does.
inline int AnswerSeconds(int64_t seconds) {
  return seconds > std::numeric_limits<int32_t>::max() ? 0 : static_cast<int>(seconds);
}

}  // namespace zrsched
