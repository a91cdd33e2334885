#include "next_run.h"

#include "time_parsing.h"

namespace zrcli {
namespace {

NextRun At(CTime now, int64_t seconds) {
  NextRun next;
  next.kind = NextRun::Kind::kAt;
  next.seconds = seconds;
  next.at = now + CTimeSpan(seconds);
  return next;
}

NextRun Of(NextRun::Kind kind) {
  NextRun next;
  next.kind = kind;
  return next;
}

NextRun NextOfOnce(const CTaskConfig& task, CTime now) {
  if (task.GetDateHour().IsEmpty()) return Of(NextRun::Kind::kNone);
  // The timer answers the start minus now in 32 bits; read as signed, a
  // start in the past is negative.
  auto seconds = static_cast<int32_t>(task.GetTimer(FREQ_ONCE, now));
  return seconds > 0 ? At(now, seconds) : Of(NextRun::Kind::kPassed);
}

const char* Reason(NextRun::Kind kind) {
  switch (kind) {
    case NextRun::Kind::kPassed:
      return "start passed";
    case NextRun::Kind::kAtStartup:
      return "at start-up";
    default:
      return "none";
  }
}

}  // namespace

NextRun ComputeNextRun(CTaskConfig& task, CTime now) {
  unsigned type = task.GetFreq().GetFreqType();
  if (type == FREQ_ONCE) return NextOfOnce(task, now);
  if (type == FREQ_AT_STARTUP) return Of(NextRun::Kind::kAtStartup);
  if (type != FREQ_DAY_REPEAT && type != FREQ_MONTH_REPEAT) return Of(NextRun::Kind::kNone);
  int seconds = task.GetAddedFreeTime(static_cast<int>(type), now);
  return seconds > 0 ? At(now, seconds) : Of(NextRun::Kind::kNone);
}

std::string NextRunText(const NextRun& next) {
  if (next.kind != NextRun::Kind::kAt) return Reason(next.kind);
  return LocalTimeText(next.at) + " (in " + std::to_string(next.seconds) + " s)";
}

void WriteNextRunJson(JsonWriter& json, const NextRun& next) {
  json.Key("next_run");
  if (next.kind != NextRun::Kind::kAt) {
    json.Null().Field("next_run_reason", Reason(next.kind));
    return;
  }
  json.BeginObject().Field("time", LocalTimeText(next.at)).Field("epoch", next.at.GetTime());
  json.Field("seconds", next.seconds).EndObject();
}

}  // namespace zrcli
