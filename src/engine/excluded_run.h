#pragma once

// How far an exclusion reaches: the end of the run of excluded instants
// that begins at an excluded moment, so that searches can step over whole
// excluded days or spans of the day instead of testing every occurrence in
// them.

#include <cstdint>
#include <optional>

#include "engine/exclusion.h"
#include "engine/span_of_day.h"
#include "zrsched/ctime.h"

namespace zrsched {

// REQUIRES: t is excluded for reason, not kAllowed; for the hours, span is
// the task's excluded span (none when it cannot be laid on a day); for a
// week day or a holiday, `days` consecutive local days from t's date on
// are excluded whole (days >= 1).
// Returns a time after t such that the task is excluded at every instant
// from t up to it (the instant itself not included): the local midnight
// after those days, or one second past the span's end for the excluded
// hours, or the clock change in between that the span's end cannot be seen
// past. When the run cannot be proven whole (the clock put back across
// midnight, a span that no day can hold) the result is t + 1.
CTime ExcludedUntil(const std::optional<SpanOfDay>& span, CTime t, ExclusionReason reason, int64_t days);

}  // namespace zrsched
