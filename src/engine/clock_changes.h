#pragma once

// Where the local clock changes its offset from UTC or its daylight flag.

#include <cstdint>
#include <optional>

namespace zrsched {

// Two instants with a clock change between them: the clock reads with one
// offset at `before` and with another at `after`.
struct ClockChangeBracket {
  int64_t before;
  int64_t after;
};

// The first clock change after `from` and not after `until` (counts of
// seconds, looked for within the range a time holds), bracketed within two
// days; none if the clock keeps its offset.
// Clocks never change twice within two days, so none is passed over.
std::optional<ClockChangeBracket> NextClockChange(int64_t from, int64_t until);

}  // namespace zrsched
