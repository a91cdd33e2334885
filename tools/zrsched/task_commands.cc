// "zrsched task ...": add, change, show, list and remove tasks, and record
// their runs.

#include <iomanip>
#include <iostream>

#include "command.h"
#include "exit_status.h"
#include "json_output.h"
#include "next_run.h"
#include "numbers.h"
#include "result_text.h"
#include "schedule_text.h"
#include "store_access.h"
#include "task_options.h"
#include "task_view.h"
#include "time_parsing.h"
#include "zrsched/config_store.h"

namespace zrcli {
namespace {

const OptionSpec kNowOption = {"now", OptionKind::kValue, "TIME", "next runs as of TIME instead of now"};

CTime NowOf(const ParsedArgs& args) { return ParseMoment(args.Value("now").value_or("now"), "--now"); }

unsigned IdOf(const ParsedArgs& args) { return ParseTaskId(args.Operands().at(0)); }

std::string CurrentMinute() {
  CTime now = CTime::GetCurrentTime();
  return StartDateText({now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(), now.GetMinute(), 0});
}

int AddTask(const ParsedArgs& args) {
  RequireSetUp();
  CTaskConfig task;
  task.SetDateHour(CurrentMinute());
  ApplyTaskOptions(args, task);
  unsigned id = InsertTask(task);
  if (args.Json()) {
    JsonWriter(std::cout).BeginObject().Field("id", id).EndObject().Finish();
  } else {
    std::cout << id << "\n";
  }
  return kExitOk;
}

int EditTask(const ParsedArgs& args) {
  unsigned id = IdOf(args);
  CTaskConfig task = ReadExistingTask(id);
  ApplyTaskOptions(args, task);
  CheckStoreResult(ConfigModifyTask(id, task), "changing task " + std::to_string(id));
  std::cout << "task " << id << " changed\n";
  return kExitOk;
}

int ShowTask(const ParsedArgs& args) {
  unsigned id = IdOf(args);
  CTaskConfig task = ReadExistingTask(id);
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

void PrintRow(unsigned id, CTaskConfig& task, const NextRun& next) {
  std::cout << std::left << std::setw(6) << id << std::setw(24) << task.GetName().GetString() << std::setw(7)
            << (task.GetIsActive() == 1 ? "yes" : "no") << std::setw(24) << FrequencyText(task.GetFreq())
            << NextRunText(next) << "\n";
}

int ListTasks(const ParsedArgs& args) {
  CTime now = NowOf(args);
  JsonWriter json(std::cout);
  if (args.Json()) {
    json.BeginArray();
  } else {
    std::cout << std::left << std::setw(6) << "ID" << std::setw(24) << "NAME" << std::setw(7) << "ACTIVE"
              << std::setw(24) << "FREQUENCY"
              << "NEXT RUN\n";
  }
  for (unsigned id : TaskIds()) {
    CTaskConfig task = ReadTask(id);
    NextRun next = ComputeNextRun(task, now);
    if (args.Json()) {
      json.BeginObject().Field("id", id).Field("name", task.GetName().View());
      json.Field("active", task.GetIsActive() == 1).Field("frequency", FrequencyText(task.GetFreq()));
      WriteNextRunJson(json, next);
      json.EndObject();
    } else {
      PrintRow(id, task, next);
    }
  }
  if (args.Json()) json.EndArray().Finish();
  return kExitOk;
}

int RemoveTask(const ParsedArgs& args) {
  unsigned id = IdOf(args);
  ReadExistingTask(id);
  CheckStoreResult(ConfigDeleteTask(id), "removing task " + std::to_string(id));
  std::cout << "task " << id << " removed\n";
  return kExitOk;
}

int RecordRun(const ParsedArgs& args) {
  unsigned id = IdOf(args);
  CTime at = ParseMoment(args.Value("at").value_or("now"), "--at");
  int32_t value = args.Has("value") ? ParseSigned(*args.Value("value"), "--value") : 0;
  CTaskConfig task = ReadExistingTask(id);
  task.LastRunTime = at;
  task.LastRunValue = value;
  CheckStoreResult(ConfigWriteTaskLRI(id, task), "recording the run of task " + std::to_string(id));
  std::cout << "task " << id << " ran at " << LocalTimeText(at) << " with value " << value << "\n";
  return kExitOk;
}

std::vector<OptionSpec> WithNow() { return {kNowOption}; }

}  // namespace

std::vector<Command> TaskCommands() {
  return {
      {{"task", "add"},
       "",
       0,
       0,
       "add a task and print its number",
       "Every field not given keeps its default: a program task, active, starting at the\n"
       "current minute, run once, week-ends excluded.",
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
      {{"task", "show"}, "ID", 1, 1, "show every field of a task and its next run", "", WithNow(), true, ShowTask},
      {{"task", "list"},
       "",
       0,
       0,
       "list the tasks with their next allowed runs",
       "The next run is the first occurrence that the task's exclusions allow, as the\n"
       "scheduling engine computes it, in local time and in seconds from now.",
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
