// "zrsched task ...": add, change, show, list, enable, disable and remove
// tasks, and record their runs.

#include <iostream>
#include <optional>

#include "command.h"
#include "display_text.h"
#include "exit_status.h"
#include "json_output.h"
#include "next_run.h"
#include "numbers.h"
#include "schedule_text.h"
#include "service_notice.h"
#include "store_access.h"
#include "task_options.h"
#include "task_view.h"
#include "text_table.h"
#include "time_parsing.h"
#include "zrsched/config_store.h"

namespace zrcli {
namespace {

// Lets "show" and "list" compute next runs as of a given moment instead of the clock.
const OptionSpec kNowOption = {"now", OptionKind::kValue, "TIME", "next runs as of TIME instead of now"};

// Without --now, the text "now" goes through the same ParseMoment, so both cases are parsed alike.
CTime NowOf(const ParsedArgs& args) { return ParseMoment(args.Value("now").value_or("now"), "--now"); }

unsigned IdOf(const ParsedArgs& args) { return ParseTaskId(args.Operands().at(0)); }

std::string CurrentMinute() {
  CTime now = CTime::GetCurrentTime();
  // Seconds are set to 0, so the start is the current minute.
  return StartDateText({now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(), now.GetMinute(), 0});
}

// A task that was stored but will never run (its exclusions leave it no
// run, or it runs once and its start has passed) is kept, as asked, with a
// warning.
void WarnIfNeverRuns(unsigned id, CTaskConfig& task) {
  const CTime now = CTime::GetCurrentTime();
  std::string why = WhyNeverRuns(task, now);
  // WhyNeverRuns names exclusions that leave no run. Only when it finds none, and the task is
  // active, does a next run of kPassed give the run-once reason, so a disabled task is not warned
  // about a passed start.
  if (why.empty() && task.GetIsActive() == 1 && ComputeNextRun(task, now).kind == NextRun::Kind::kPassed) {
    why = "it runs once and its start has passed";
  }
  if (!why.empty()) std::cerr << "zrsched: warning: task " << id << " will never run: " << why << "\n";
}

// A task made by the program runs when it is told to: a task with neither
// a start nor a repetition would run once at the current minute, which has
// passed by the time it is stored.
void RequireSchedule(const ParsedArgs& args) {
  // Any one of the four schedule options is enough.
  if (args.Has("start") || args.Has("every") || args.Has("every-months") || args.Has("at-startup")) return;
  throw UsageError(
      "give the task a schedule: --start TIME (runs once then), --every PERIOD, --every-months N or "
      "--at-startup");
}

// The program's own defaults for a new task: the current minute as its
// start, and no excluded week days (the library's default excludes
// week-ends, which would drop runs nobody asked to drop).
CTaskConfig NewTask() {
  CTaskConfig task;
  task.SetDateHour(CurrentMinute());
  // Seven zeros exclude no day. The defaults are set before ApplyTaskOptions, so options given on
  // the command line override them.
  semaine every_day(0, 0, 0, 0, 0, 0, 0);
  task.SetWeek(&every_day);
  return task;
}

int AddTask(const ParsedArgs& args) {
  // Called only so that a missing --path throws; the value is read again by ApplyTaskOptions.
  args.Required("path");
  RequireSchedule(args);
  // Usage is checked before the store is touched, so a malformed command fails without reaching
  // the settings file.
  RequireSetUp();
  CTaskConfig task = NewTask();
  ApplyTaskOptions(args, task);
  unsigned id = InsertTask(task);
  // The service is told only after InsertTask returned a number, since InsertTask throws on
  // failure.
  NotifyService(id);
  if (args.Json()) {
    // JSON gives one object with the new number and the stored schedule.
    JsonWriter(std::cout).BeginObject().Field("id", id).Field("schedule", ScheduleText(task)).EndObject().Finish();
  } else {
    // The number alone on standard output, for scripts; the schedule for
    // the reader, with the warnings.
    std::cout << id << "\n";
    std::cerr << "task " << id << ": " << ScheduleText(task) << "\n";
  }
  // The warning goes to standard error after the result is printed, and the exit status stays
  // kExitOk.
  WarnIfNeverRuns(id, task);
  return kExitOk;
}

void StoreChange(unsigned id, CTaskConfig& task) {
  // CheckStoreResult throws on failure, so the service is told only of a change the store
  // accepted.
  CheckStoreResult(ConfigModifyTask(id, task), "changing task " + std::to_string(id));
  NotifyService(id);
}

int EditTask(const ParsedArgs& args) {
  unsigned id = IdOf(args);
  // At least one option is required; EditTask takes no option-free form.
  if (!args.HasOptions()) throw UsageError("nothing to change: give the fields to change as options");
  // Options are applied to the stored task, so fields not given keep their values.
  CTaskConfig task = ReadExistingTask(id);
  ApplyTaskOptions(args, task);
  StoreChange(id, task);
  std::cout << "task " << id << " changed: " << ScheduleText(task) << "\n";
  WarnIfNeverRuns(id, task);
  return kExitOk;
}

int SetActive(const ParsedArgs& args, bool active) {
  unsigned id = IdOf(args);
  CTaskConfig task = ReadExistingTask(id);
  // Only the flag changes; 1 is the value that other code reads as active.
  task.SetIsActive(active ? 1 : 0);
  StoreChange(id, task);
  std::cout << "task " << id << (active ? " enabled\n" : " disabled\n");
  return kExitOk;
}

int EnableTask(const ParsedArgs& args) { return SetActive(args, true); }
int DisableTask(const ParsedArgs& args) { return SetActive(args, false); }

int ShowTask(const ParsedArgs& args) {
  unsigned id = IdOf(args);
  CTaskConfig task = ReadExistingTask(id);
  // The next run is computed as of --now when given.
  NextRun next = ComputeNextRun(task, NowOf(args));
  if (args.Json()) {
    JsonWriter json(std::cout);
    json.BeginObject();
    WriteTaskFields(json, id, task);
    WriteNextRunJson(json, next);
    json.EndObject().Finish();
  } else {
    PrintTask(std::cout, id, task);
    std::cout << "  next run         " << NextRunText(next) << "\n";
  }
  return kExitOk;
}

// One task of a listing: read, or the reason it could not be.
struct ListedTask {
  // Either task holds the task or error holds the reason it could not be read.
  unsigned id;
  std::optional<CTaskConfig> task;
  std::string error;
};

std::vector<ListedTask> ReadAllTasks() {
  std::vector<ListedTask> listed;
  for (unsigned id : TaskIds()) {
    // One unreadable task is recorded and the listing goes on; a failure of TaskIds itself still
    // ends the command.
    try {
      listed.push_back({id, ReadTask(id), ""});
    } catch (const OperationFailed& e) {
      listed.push_back({id, std::nullopt, e.what()});
    }
  }
  return listed;
}

void WriteListJson(std::vector<ListedTask>& listed, CTime now) {
  JsonWriter json(std::cout);
  json.BeginArray();
  for (ListedTask& entry : listed) {
    json.BeginObject();
    if (entry.task) {
      WriteTaskFields(json, entry.id, *entry.task);
      WriteNextRunJson(json, ComputeNextRun(*entry.task, now));
    } else {
      json.Field("id", entry.id).Field("error", entry.error);
    }
    json.EndObject();
  }
  json.EndArray().Finish();
}

void PrintList(std::vector<ListedTask>& listed, CTime now) {
  TextTable table({"ID", "NAME", "ACTIVE", "FREQUENCY", "EXCLUDED", "LAST RUN", "NEXT RUN"});
  for (ListedTask& entry : listed) {
    if (!entry.task) {
      // Placeholders keep an unreadable task's row at seven columns.
      table.AddRow({std::to_string(entry.id), "?", "?", "?", "?", "?", "unreadable"});
      continue;
    }
    CTaskConfig& task = *entry.task;
    // The name goes through ReadableText.
    table.AddRow({std::to_string(entry.id), ReadableText(task.GetName().View()), task.GetIsActive() == 1 ? "yes" : "no",
                  FrequencyText(task.GetFreq()), ExclusionsText(task), LastRunText(task),
                  NextRunText(ComputeNextRun(task, now))});
  }
  table.Print(std::cout);
}

int ListTasks(const ParsedArgs& args) {
  CTime now = NowOf(args);
  std::vector<ListedTask> listed = ReadAllTasks();
  if (args.Json()) {
    WriteListJson(listed, now);
  } else {
    PrintList(listed, now);
  }
  // Errors are printed after the listing, and any unreadable task makes the exit status
  // kExitFailed.
  int status = kExitOk;
  for (const ListedTask& entry : listed) {
    if (entry.task) continue;
    std::cerr << "zrsched: " << entry.error << "\n";
    status = kExitFailed;
  }
  return status;
}

// A task whose storage is damaged cannot be read, but can be removed: the
// task is not read first.
int RemoveTask(const ParsedArgs& args) {
  unsigned id = IdOf(args);
  // RequireTask checks that the task exists without reading its record, which may be damaged.
  RequireTask(id);
  CheckStoreResult(ConfigDeleteTask(id), "removing task " + std::to_string(id));
  NotifyService(id);
  std::cout << "task " << id << " removed\n";
  return kExitOk;
}

int RecordRun(const ParsedArgs& args) {
  unsigned id = IdOf(args);
  CTime at = ParseMoment(args.Value("at").value_or("now"), "--at");
  // --value defaults to 0 and is parsed before the store is read, so a bad number fails first.
  int32_t value = args.Has("value") ? ParseSigned(*args.Value("value"), "--value") : 0;
  CTaskConfig task = ReadExistingTask(id);
  // Only the last-run time and value change, and ConfigWriteTaskLRI stores just that record.
  task.LastRunTime = at;
  task.LastRunValue = value;
  CheckStoreResult(ConfigWriteTaskLRI(id, task), "recording the run of task " + std::to_string(id));
  NotifyService(id);
  std::cout << "task " << id << " ran at " << LocalTimeText(at) << " with value " << value << "\n";
  return kExitOk;
}

std::vector<OptionSpec> WithNow() { return {kNowOption}; }

}  // namespace

// "task add" takes no operands, since every field comes from options, and like "show" and "list"
// it can answer in JSON.
std::vector<Command> TaskCommands() {
  return {
      {{"task", "add"},
       "",
       0,
       0,
       "add a task and print its number",
       "--path and a schedule are required: --start alone runs the task once at its\n"
       "start; --every, --every-months and --at-startup repeat it (from the current\n"
       "minute when --start is not given). Every other field not given keeps its\n"
       "default: a program task, active, no excluded days, hours or holidays. Prints\n"
       "the number alone on standard output and the stored schedule on standard\n"
       "error. A task that will never run is stored with a warning.",
       TaskFieldOptions(),
       true,
       AddTask},
      {{"task", "edit"},
       "ID",
       1,
       1,
       "change the given fields of a task",
       "Frequency options replace the whole frequency; the other fields keep their values.",
       TaskFieldOptions(),
       false,
       EditTask},
      {{"task", "enable"}, "ID", 1, 1, "let a task run", "", {}, false, EnableTask},
      {{"task", "disable"}, "ID", 1, 1, "keep a task from running, keeping its settings", "", {}, false, DisableTask},
      {{"task", "show"}, "ID", 1, 1, "show every field of a task and its next run", "", WithNow(), true, ShowTask},
      {{"task", "list"},
       "",
       0,
       0,
       "list the tasks with their exclusions, last runs and next runs",
       "The next run is the first occurrence that the task's exclusions allow, as the\n"
       "scheduling engine computes it, in local time and as the time left. A task whose\n"
       "storage cannot be read is listed as unreadable; the listing then ends with\n"
       "exit status 1.",
       WithNow(),
       true,
       ListTasks},
      {{"task", "rm"}, "ID", 1, 1, "remove a task and its last-run record", "", {}, false, RemoveTask},
      {{"task", "ran"},
       "ID",
       1,
       1,
       "record a run of a task",
       "Records the time of the task's last run and the value that goes with it.",
       {{"at", OptionKind::kValue, "TIME", "when it ran (default now)"},
        {"value", OptionKind::kValue, "N", "value recorded with the run (default 0)"}},
       false,
       RecordRun},
  };
}

}  // namespace zrcli
