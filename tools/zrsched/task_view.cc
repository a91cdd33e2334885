/*
 * Shows a task configuration either as labelled text lines or as members of a JSON object. It also
 * gives one-line summaries of its schedule, exclusions and last run. Texts read from the task pass
 * through ReadableText in the text forms, while JSON gets the raw views. ExclusionsApply decides
 * whether the exclusions are marked as not applied: this happens only when the frequency type is
 * FREQ_ONCE. The password appears only masked or as a set/unset flag.
 */
#include "task_view.h"

#include <iomanip>
#include <string>
#include <vector>

#include "account_name.h"
#include "display_text.h"
#include "next_run.h"
#include "schedule_text.h"
#include "secret_file.h"
#include "time_parsing.h"
#include "time_text.h"

namespace zrcli {
namespace {

// Walks the holiday list from its head. GetNext returns the current date and advances at, and the
// loop ends when at becomes nullptr. An empty list gives an empty vector.
std::vector<std::string> Holidays(CTaskConfig& task) {
  std::vector<std::string> dates;
  const strListDate& list = task.GetExclus().Fetes;
  for (POSITION at = list.GetHeadPosition(); at != nullptr;) dates.push_back(list.GetNext(at).GetString());
  return dates;
}

// For example, {"a", "b"} gives "a, b", and no items give "none".
std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + ReadableText(item);
  return text.empty() ? "none" : text;
}

// The label is left-aligned in 17 columns after two spaces, so the values start in the same
// column. std::left stays set on out after the call.
void Line(std::ostream& out, const char* label, const std::string& value) {
  out << "  " << std::left << std::setw(17) << label << value << "\n";
}

void Text(std::ostream& out, const char* label, const CString& text) { Line(out, label, ReadableText(text.View())); }

std::string QuotedText(const CString& text) { return "\"" + ReadableText(text.View()) + "\""; }

// A task counts as having a start when its date-hour text is not empty.
bool HasStart(CTaskConfig& task) { return !task.GetDateHour().IsEmpty(); }

// Rebuilds the start as a CTime from the fields that GetSetTime reads back.
CTime StartOf(const CTaskConfig& task) {
  int year, month, day, hour, minute, second;
  task.GetSetTime(year, month, day, hour, minute, second);
  return CTime(year, month, day, hour, minute, second);
}

// Writes a nested object with the frequency's text, type, seconds, months and start-up flag.
void WriteFrequency(JsonWriter& json, const FREQUENCE& freq) {
  json.Key("frequency").BeginObject().Field("text", FrequencyText(freq)).Field("type", freq.GetFreqType());
  json.Field("seconds", freq.GetSec()).Field("months", freq.GetMois());
  json.Field("at_startup", freq.IsChaqueDemarage() == 1).EndObject();
}

// exclude_hours is an object with from and to when a span is set, and null otherwise. The task's
// own holidays are listed as ISO dates even when the scheduler's holidays are in use.
void WriteExclusions(JsonWriter& json, CTaskConfig& task) {
  json.Key("exclude_days").BeginArray();
  for (const std::string& day : WeekDayNames(task.GetExclus().Week)) json.String(day);
  json.EndArray().Key("exclude_hours");
  const ne_pas_entre& span = task.GetExclus().Hours;
  if (HasHourSpan(span)) {
    json.BeginObject().Field("from", SpanStartText(span)).Field("to", SpanEndText(span)).EndObject();
  } else {
    json.Null();
  }
  json.Field("exclusions_apply", ExclusionsApply(task));
  json.Field("global_holidays", task.GetGlobalHolidaysFlag() != 0);
  json.Key("holidays").BeginArray();
  for (const std::string& date : Holidays(task)) json.String(IsoDateText(date));
  json.EndArray();
}

// last_run is null for a task that has not run. Otherwise it holds the moment's fields and the
// recorded value.
void WriteLastRun(JsonWriter& json, const CTaskConfig& task) {
  json.Key("last_run");
  if (!HasRun(task)) {
    json.Null();
    return;
  }
  json.BeginObject();
  WriteMomentFields(json, task.LastRunTime);
  json.Field("value", task.LastRunValue).EndObject();
}

}  // namespace

namespace {

// Adds a part only for what is set. With the global holidays flag, the own list is not counted.
// Excluded sat,sun plus two own holidays gives "sat,sun" and "2 holidays".
std::vector<std::string> ExclusionParts(CTaskConfig& task) {
  std::vector<std::string> parts;
  if (std::string days = WeekDaysText(task.GetExclus().Week); days != "none") parts.push_back(days);
  if (HasHourSpan(task.GetExclus().Hours)) parts.push_back(HourSpanText(task.GetExclus().Hours));
  if (task.GetGlobalHolidaysFlag() != 0) {
    parts.push_back("scheduler's holidays");
  } else if (size_t count = Holidays(task).size(); count != 0) {
    parts.push_back(std::to_string(count) + (count == 1 ? " holiday" : " holidays"));
  }
  return parts;
}

constexpr const char* kNotApplied = "not applied (runs once): ";

}  // namespace

// Every frequency type except FREQ_ONCE lets the exclusions apply, including start-up only.
bool ExclusionsApply(CTaskConfig& task) { return task.GetFreq().GetFreqType() != FREQ_ONCE; }

// Parts are joined with "; ". For a task that runs once with sat,sun excluded, the result is "not
// applied (runs once): sat,sun".
std::string ExclusionsText(CTaskConfig& task) {
  std::string text;
  for (const std::string& part : ExclusionParts(task)) text += (text.empty() ? "" : "; ") + part;
  if (text.empty()) return "none";
  return ExclusionsApply(task) ? text : kNotApplied + text;
}

// A task that runs at start-up shows no start time. A task that runs once shows its start without
// a frequency.
std::string ScheduleText(CTaskConfig& task) {
  const FREQUENCE& frequency = task.GetFreq();
  const std::string start = ReadableText(task.GetDateHour().View());
  std::string text;
  switch (frequency.GetFreqType()) {
    case FREQ_ONCE:
      text = "once at " + start;
      break;
    case FREQ_AT_STARTUP:
      text = "at start-up";
      break;
    default:
      text = FrequencyText(frequency) + ", from " + start;
  }
  return text + "; excluded: " + ExclusionsText(task);
}

std::string LastRunText(const CTaskConfig& task) {
  if (!HasRun(task)) return "never";
  return LocalTimeText(task.LastRunTime) + " (" + std::to_string(task.LastRunValue) + ")";
}

// Prints "New task" for id 0 and "Task N" otherwise. The path's label reads "script" or "program"
// depending on GetIsRob.
void PrintTask(std::ostream& out, unsigned id, CTaskConfig& task) {
  out << (id == 0 ? std::string("New task") : "Task " + std::to_string(id)) << "\n";
  Text(out, "name", task.GetName());
  Line(out, "active", task.GetIsActive() == 1 ? "yes" : "no");
  Text(out, task.GetIsRob() == 1 ? "script" : "program", task.GetPath());
  Text(out, "arguments", task.GetArgLine());
  Text(out, "directory", task.GetDir());
  Line(out, "interactive", task.GetIsInteractive() == 1 ? "yes" : "no");
  Text(out, "start", task.GetDateHour());
  Line(out, "frequency", FrequencyText(task.GetFreq()));
  Line(out, "excluded days", WeekDaysText(task.GetExclus().Week));
  Line(out, "excluded hours", HourSpanText(task.GetExclus().Hours));
  Line(out, "holidays", task.GetGlobalHolidaysFlag() != 0 ? "the scheduler's" : "the task's own");
  Line(out, "own holidays", Joined(Holidays(task)));
  // This explanation line appears only for a task that runs once.
  if (!ExclusionsApply(task)) Line(out, "exclusions", "not applied: a task that runs once runs at its start");
  Line(out, "account", ReadableText(AccountText(task.GetSpecDom().Str(), task.GetSpecUser().Str())));
  // MaskedSecret receives the stored password, so the password itself is not printed.
  Line(out, "password", MaskedSecret(task.GetSpecPass().GetString()));
  Line(out, "options",
       "session " + std::to_string(task.GetCurrSession()) + ", window mode " + std::to_string(task.GetWindMode()) +
           ", launch " + std::to_string(task.GetLanceTask()) + ", wait " + std::to_string(task.GetWaitFinish()) +
           ", screen saver " + std::to_string(task.GetScreenSaver()));
  Line(out, "script report",
       std::to_string(task.GetRap()) + ", type " + std::to_string(task.GetTypeRap()) + ", mode " +
           std::to_string(task.GetModeRap()) + ", script name " + QuotedText(task.GetScrName()));
  Line(out, "last run",
       HasRun(task) ? LocalTimeText(task.LastRunTime) + ", value " + std::to_string(task.LastRunValue) : "never");
}

// The id member is left out for id 0. start is null when the task has no start text. The password
// is reduced to password_set, which is true when the stored text is not empty.
void WriteTaskFields(JsonWriter& json, unsigned id, CTaskConfig& task) {
  if (id != 0) json.Field("id", id);
  json.Field("name", task.GetName().View()).Field("active", task.GetIsActive() == 1);
  json.Field("is_script", task.GetIsRob() == 1).Field("path", task.GetPath().View());
  json.Field("args", task.GetArgLine().View()).Field("dir", task.GetDir().View());
  json.Field("interactive", task.GetIsInteractive() == 1);
  if (HasStart(task)) {
    WriteMoment(json, "start", StartOf(task));
  } else {
    json.Key("start").Null();
  }
  WriteFrequency(json, task.GetFreq());
  WriteExclusions(json, task);
  json.Field("user", task.GetSpecUser().View()).Field("domain", task.GetSpecDom().View());
  json.Field("password_set", !task.GetSpecPass().IsEmpty());
  json.Field("session", task.GetCurrSession()).Field("window_mode", task.GetWindMode());
  json.Field("launch", task.GetLanceTask()).Field("wait", task.GetWaitFinish());
  json.Field("report", task.GetRap()).Field("report_type", task.GetTypeRap());
  json.Field("report_mode", task.GetModeRap()).Field("script_name", task.GetScrName().View());
  json.Field("screen_saver", task.GetScreenSaver());
  WriteLastRun(json, task);
}

}  // namespace zrcli
