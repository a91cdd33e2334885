/*
 * Turns the scheduling engine's answers, given as seconds from a moment to the next allowed
 * occurrence, into NextRun values. ComputeNextRun chooses by activity and frequency type.
 * Repeating tasks go through NextOfRepetition, which checks the two engine answers that need the
 * last run (0 for a day repetition, 1 for a month) and hands a passed occurrence to
 * FromOccurrence. ComputeNextRuns then walks forward with RunAfter, starting each search one
 * second after the later of the previous run and now.
 */
#include "next_run.h"

#include <optional>

#include "time_parsing.h"
#include "time_text.h"

namespace zrcli {
namespace {

NextRun At(CTime now, CTime at) {
  NextRun next;
  next.kind = NextRun::Kind::kAt;
  next.at = at;
  // Counted from now for every run of a list: a run at 12:30:00 computed at 10:00:00 has 9000
  // seconds.
  next.seconds = (at - now).GetTotalSeconds();
  return next;
}

NextRun DueNow(CTime occurrence) {
  NextRun next;
  next.kind = NextRun::Kind::kDueNow;
  next.at = occurrence;
  return next;
}

NextRun Of(NextRun::Kind kind, std::string reason = "") {
  NextRun next;
  next.kind = kind;
  next.reason = std::move(reason);
  return next;
}

constexpr const char* kNoAllowedRun = "its excluded days, hours and holidays leave no run within ten years";

bool EveryDayExcluded(CTaskConfig& task) {
  const semaine& week = task.GetExclus().Week;
  return week.monday && week.tuesday && week.wednesday && week.thursday && week.friday && week.saturday && week.sunday;
}

// A task without a next run, with the reason.
NextRun Never(CTaskConfig& task, CTime now) {
  std::string reason = WhyNeverRuns(task, now);
  // WhyNeverRuns gives "" whenever the engine answers nonzero, as it can after RunAfter finds
  // nothing, so the general reason is used then.
  return Of(NextRun::Kind::kNever, reason.empty() ? kNoAllowedRun : reason);
}

bool AllowedAt(const CTaskConfig& task, CTime t) { return task.Exclusion(t) == 0; }

// Whether a run of a repetition in seconds falls at t, allowed: one on
// the task's grid, or one a forward clock change moved there off the grid
// (a second before, the next run is a second away).
bool DayRepeatRunsAt(const CTaskConfig& task, CTime t) {
  if (task.OKRepeterJour(t) == 1 && AllowedAt(task, t)) return true;
  return task.GetAddedFreeTime(FREQ_DAY_REPEAT, t - CTimeSpan(1)) == 1;
}

bool RanSince(const CTaskConfig& task, CTime occurrence) { return HasRun(task) && task.LastRunTime >= occurrence; }

// The occurrence of the start's day and time of day in the month of t.
CTime OccurrenceInMonthOf(const CTaskConfig& task, CTime t) {
  int year, month, day, hour, minute, second;
  task.GetSetTime(year, month, day, hour, minute, second);
  return CTime(t.GetYear(), t.GetMonth(), day, hour, minute, second);
}

CTime FirstSecondOfNextMonth(CTime t) { return CTime(t.GetYear(), t.GetMonth() + 1, 1, 0, 0, 0); }

// The first allowed run strictly after `after`.
std::optional<CTime> RunAfter(const CTaskConfig& task, unsigned type, CTime after) {
  // Searching from one second later keeps the run at `after` itself from being found again.
  const CTime from = after + CTimeSpan(1);
  const int seconds = task.GetAddedFreeTime(static_cast<int>(type), from);
  if (type == FREQ_DAY_REPEAT) {
    if (seconds > 0) return from + CTimeSpan(seconds);
    // The engine answers 0 both for an occurrence exactly at from and for no occurrence at all;
    // DayRepeatRunsAt tells the two apart.
    if (seconds == 0 && DayRepeatRunsAt(task, from)) return from;
    return std::nullopt;
  }
  if (seconds > 1) return from + CTimeSpan(seconds);
  if (seconds <= 0) return std::nullopt;
  // "1": an occurrence earlier in this month; the next lies in a later month.
  const CTime month = FirstSecondOfNextMonth(after);
  const int from_month = task.GetAddedFreeTime(static_cast<int>(type), month);
  if (from_month <= 0) return std::nullopt;
  // When the month repetition occurs at the first second of the month and is allowed, that second
  // itself is the run. Any other answer, including 1, is added to it.
  if (from_month == 1 && task.OKRepeterMois(month) == 1 && AllowedAt(task, month)) return month;
  return month + CTimeSpan(from_month);
}

NextRun FromOccurrence(CTaskConfig& task, unsigned type, CTime now, CTime occurrence) {
  if (!RanSince(task, occurrence)) return DueNow(occurrence);
  // Searching from the later of the occurrence and now skips the occurrence just run and anything
  // already past. For an 08:00 occurrence that has run, with now at 10:00, the search starts after
  // 10:00.
  std::optional<CTime> next = RunAfter(task, type, occurrence < now ? now : occurrence);
  return next ? At(now, *next) : Never(task, now);
}

NextRun NextOfOnce(const CTaskConfig& task, CTime now) {
  if (task.GetDateHour().IsEmpty()) return Of(NextRun::Kind::kNever, "it has no start");
  // The timer answers the start minus now in 32 bits; read as signed, a
  // start in the past is negative.
  auto seconds = static_cast<int32_t>(task.GetTimer(FREQ_ONCE, now));
  if (seconds > 0) return At(now, now + CTimeSpan(seconds));
  // Zero means the start is now; the run is due unless the last run is at or after now.
  if (seconds == 0 && !RanSince(task, now)) return DueNow(now);
  return Of(NextRun::Kind::kPassed);
}

NextRun NextOfRepetition(CTaskConfig& task, unsigned type, CTime now) {
  const int seconds = task.GetAddedFreeTime(static_cast<int>(type), now);
  // A day repetition whose occurrence is exactly now and allowed is that occurrence, due unless it
  // has already run.
  if (type == FREQ_DAY_REPEAT && seconds == 0 && DayRepeatRunsAt(task, now)) {
    return FromOccurrence(task, type, now, now);
  }
  if (type == FREQ_MONTH_REPEAT && seconds == 1) {
    // Only an occurrence at or before now that is allowed is read as this month's passed run. Any
    // other answer of 1 becomes a run one second away below.
    const CTime occurrence = OccurrenceInMonthOf(task, now);
    if (occurrence <= now && AllowedAt(task, occurrence)) return FromOccurrence(task, type, now, occurrence);
  }
  if (seconds > 0) return At(now, now + CTimeSpan(seconds));
  if (seconds < 0) return Of(NextRun::Kind::kNever, "the scheduling engine could not search for it");
  return Never(task, now);
}

const char* Reason(const NextRun& next) {
  switch (next.kind) {
    case NextRun::Kind::kPassed:
      return "start passed";
    case NextRun::Kind::kAtStartup:
      return "at start-up";
    case NextRun::Kind::kInactive:
      return "inactive";
    default:
      return "never";
  }
}

std::string ReasonText(const NextRun& next) {
  // For example, kNever with the reason "every week day is excluded" gives "never: every week day
  // is excluded".
  return next.reason.empty() ? Reason(next) : std::string(Reason(next)) + ": " + next.reason;
}

}  // namespace

bool HasRun(const CTaskConfig& task) { return task.LastRunTime != CTaskConfig().LastRunTime; }

std::string WhyNeverRuns(CTaskConfig& task, CTime now) {
  const unsigned type = task.GetFreq().GetFreqType();
  if (type != FREQ_DAY_REPEAT && type != FREQ_MONTH_REPEAT) return "";
  if (EveryDayExcluded(task)) return "every week day is excluded";
  // Any nonzero engine answer, negative included, returns "" here.
  if (task.GetAddedFreeTime(static_cast<int>(type), now) != 0) return "";
  if (type == FREQ_DAY_REPEAT && DayRepeatRunsAt(task, now)) return "";
  return kNoAllowedRun;
}

NextRun ComputeNextRun(CTaskConfig& task, CTime now) {
  if (task.GetIsActive() != 1) return Of(NextRun::Kind::kInactive);
  const unsigned type = task.GetFreq().GetFreqType();
  if (type == FREQ_ONCE) return NextOfOnce(task, now);
  if (type == FREQ_AT_STARTUP) return Of(NextRun::Kind::kAtStartup);
  if (type != FREQ_DAY_REPEAT && type != FREQ_MONTH_REPEAT) return Of(NextRun::Kind::kNever, "it has no frequency");
  return NextOfRepetition(task, type, now);
}

std::vector<NextRun> ComputeNextRuns(CTaskConfig& task, CTime now, unsigned count) {
  std::vector<NextRun> runs{ComputeNextRun(task, now)};
  const unsigned type = task.GetFreq().GetFreqType();
  const bool repeats = type == FREQ_DAY_REPEAT || type == FREQ_MONTH_REPEAT;
  // Only repeating tasks get more than one entry. The walk stops at the first non-run or when
  // RunAfter finds nothing, so the list can be shorter than count.
  while (repeats && runs.size() < count &&
         (runs.back().kind == NextRun::Kind::kAt || runs.back().kind == NextRun::Kind::kDueNow)) {
    // A due-now run's time is at or before now, so the search continues from now instead.
    const CTime last = runs.back().at < now ? now : runs.back().at;
    std::optional<CTime> next = RunAfter(task, type, last);
    if (!next) break;
    runs.push_back(At(now, *next));
  }
  return runs;
}

std::string NextRunText(const NextRun& next) {
  switch (next.kind) {
    case NextRun::Kind::kAt:
      return LocalTimeText(next.at) + " (in " + DurationText(next.seconds) + ")";
    case NextRun::Kind::kDueNow:
      return "due now (since " + LocalTimeText(next.at) + ")";
    default:
      return ReasonText(next);
  }
}

void WriteRunObject(JsonWriter& json, const NextRun& next) {
  json.BeginObject();
  WriteMomentFields(json, next.at);
  json.Field("seconds", next.seconds).Field("due_now", next.kind == NextRun::Kind::kDueNow).EndObject();
}

void WriteNextRunJson(JsonWriter& json, const NextRun& next) {
  json.Key("next_run");
  if (next.kind == NextRun::Kind::kAt || next.kind == NextRun::Kind::kDueNow) {
    WriteRunObject(json, next);
  } else {
    // Null consumes the key's pending state, so the reason field that follows is written after a
    // comma as a sibling of next_run.
    json.Null().Field("next_run_reason", ReasonText(next));
  }
}

}  // namespace zrcli
