#include "task_view.h"

#include <iomanip>
#include <string>
#include <vector>

#include "account_name.h"
#include "schedule_text.h"
#include "secret_file.h"
#include "time_parsing.h"

namespace zrcli {
namespace {

std::vector<std::string> Holidays(CTaskConfig& task) {
  std::vector<std::string> dates;
  const strListDate& list = task.GetExclus().Fetes;
  for (POSITION at = list.GetHeadPosition(); at != nullptr;) dates.push_back(list.GetNext(at).GetString());
  return dates;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text.empty() ? "none" : text;
}

// A task that has no last-run record holds the library's never-run time.
bool NeverRan(const CTaskConfig& task) { return task.LastRunTime == CTaskConfig().LastRunTime; }

void Line(std::ostream& out, const char* label, const std::string& value) {
  out << "  " << std::left << std::setw(17) << label << value << "\n";
}

}  // namespace

void PrintTask(std::ostream& out, unsigned id, CTaskConfig& task) {
  out << (id == 0 ? std::string("New task") : "Task " + std::to_string(id)) << "\n";
  Line(out, "name", task.GetName().GetString());
  Line(out, "active", task.GetIsActive() == 1 ? "yes" : "no");
  Line(out, task.GetIsRob() == 1 ? "script" : "program", task.GetPath().GetString());
  Line(out, "arguments", task.GetArgLine().GetString());
  Line(out, "directory", task.GetDir().GetString());
  Line(out, "interactive", task.GetIsInteractive() == 1 ? "yes" : "no");
  Line(out, "start", task.GetDateHour().GetString());
  Line(out, "frequency", FrequencyText(task.GetFreq()));
  Line(out, "excluded days", WeekDaysText(task.GetExclus().Week));
  Line(out, "excluded hours", HourSpanText(task.GetExclus().Hours));
  Line(out, "holidays", task.GetGlobalHolidaysFlag() != 0 ? "the scheduler's" : "the task's own");
  Line(out, "own holidays", Joined(Holidays(task)));
  Line(out, "account", AccountText(task.GetSpecDom().Str(), task.GetSpecUser().Str()));
  Line(out, "password", MaskedSecret(task.GetSpecPass().GetString()));
  Line(out, "options",
       "session " + std::to_string(task.GetCurrSession()) + ", window mode " + std::to_string(task.GetWindMode()) +
           ", launch " + std::to_string(task.GetLanceTask()) + ", wait " + std::to_string(task.GetWaitFinish()) +
           ", screen saver " + std::to_string(task.GetScreenSaver()));
  Line(out, "script report",
       std::to_string(task.GetRap()) + ", type " + std::to_string(task.GetTypeRap()) + ", mode " +
           std::to_string(task.GetModeRap()) + ", script name \"" + task.GetScrName().GetString() + "\"");
  Line(out, "last run",
       NeverRan(task) ? std::string("never")
                      : LocalTimeText(task.LastRunTime) + ", value " + std::to_string(task.LastRunValue));
}

void WriteTaskFields(JsonWriter& json, unsigned id, CTaskConfig& task) {
  if (id != 0) json.Field("id", id);
  json.Field("name", task.GetName().View()).Field("active", task.GetIsActive() == 1);
  json.Field("is_script", task.GetIsRob() == 1).Field("path", task.GetPath().View());
  json.Field("args", task.GetArgLine().View()).Field("dir", task.GetDir().View());
  json.Field("interactive", task.GetIsInteractive() == 1).Field("start", task.GetDateHour().View());
  const FREQUENCE& freq = task.GetFreq();
  json.Key("frequency").BeginObject().Field("text", FrequencyText(freq)).Field("type", freq.GetFreqType());
  json.Field("seconds", freq.GetSec()).Field("months", freq.GetMois());
  json.Field("at_startup", freq.IsChaqueDemarage() == 1).EndObject();
  json.Field("exclude_days", WeekDaysText(task.GetExclus().Week));
  json.Field("exclude_hours", HourSpanText(task.GetExclus().Hours));
  json.Field("global_holidays", task.GetGlobalHolidaysFlag() != 0);
  json.Key("holidays").BeginArray();
  for (const std::string& date : Holidays(task)) json.String(date);
  json.EndArray();
  json.Field("user", task.GetSpecUser().View()).Field("domain", task.GetSpecDom().View());
  json.Field("password_set", !task.GetSpecPass().IsEmpty());
  json.Field("session", task.GetCurrSession()).Field("window_mode", task.GetWindMode());
  json.Field("launch", task.GetLanceTask()).Field("wait", task.GetWaitFinish());
  json.Field("report", task.GetRap()).Field("report_type", task.GetTypeRap());
  json.Field("report_mode", task.GetModeRap()).Field("script_name", task.GetScrName().View());
  json.Field("screen_saver", task.GetScreenSaver());
  json.Key("last_run");
  if (NeverRan(task)) {
    json.Null();
  } else {
    json.BeginObject().Field("time", LocalTimeText(task.LastRunTime)).Field("epoch", task.LastRunTime.GetTime());
    json.Field("value", task.LastRunValue).EndObject();
  }
}

}  // namespace zrcli
