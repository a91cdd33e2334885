#pragma once

// The local clock as the intra-day search walks it: one period of one
// setting after another, each with its daylight-saving amount, how far its
// clock reads ahead of the zone's standard time. The wall clock of an
// instant is the instant plus that amount: two wall clocks differ as their
// clock readings do, except across a change of standard offset, which
// moves later readings for good.
//
// The amount of a period of daylight time is its offset less the standard
// offset of the period it began from, or, when that one was daylight time
// too (a summer time that spans a change of standard offset), of the period
// it gives way to. A change that raises the amount opens a gap of wall
// clocks that no instant shows; one that lowers it shows a stretch of wall
// clocks a second time.

#include <cstdint>

#include "platform/time_zone.h"

namespace zrsched {

struct ClockPeriod {
  // The change into the period, or, when it lies further back than the
  // search looks, the instant the search began at.
  int64_t begins;
  ClockSetting setting;
  int64_t daylight_amount;
  // The amount of the period before; the period's own where its change
  // lies too far back to matter to the search.
  int64_t amount_before;

  // How far the wall clock jumps at the change: positive forwards.
  int64_t Jump() const { return daylight_amount - amount_before; }
};

// The largest jump the search looks for near its start: changes further
// back than this are taken to lie behind it.
inline constexpr int64_t kLongestJump = 86400;

// The daylight-saving amount in force at instant. REQUIRES: the zone
// settled.
int64_t DaylightAmountAt(int64_t instant);

// The period holding instant. REQUIRES: the zone settled (SettleLocalZone).
ClockPeriod ClockPeriodHolding(int64_t instant);

// The period that begins at the change that ends `before`.
ClockPeriod ClockPeriodAfter(const ClockPeriod& before, int64_t change);

}  // namespace zrsched
