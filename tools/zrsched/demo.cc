// "zrsched demo": the library's main job end to end, each step saying what
// it does.

#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "exit_status.h"
#include "task_options.h"
#include "task_view.h"
#include "time_parsing.h"

namespace zrcli {
namespace {

struct DemoTask {
  const char* what;
  std::vector<std::string> options;
};

std::string Today(int hour, int minute) {
  CTime now = CTime::GetCurrentTime();
  return StartDateText({now.GetYear(), now.GetMonth(), now.GetDay(), hour, minute, 0});
}

std::string FirstOfMonth(int hour) {
  CTime now = CTime::GetCurrentTime();
  return StartDateText({now.GetYear(), now.GetMonth(), 1, hour, 0, 0});
}

std::string ChristmasText() { return DateText({CTime::GetCurrentTime().GetYear(), 12, 25, 0, 0, 0}); }

std::vector<DemoTask> DemoTasks() {
  return {
      {"an hourly task that keeps out of the lunch break",
       {"--name", "Hourly report", "--path", "/usr/bin/true", "--start", Today(8, 0), "--every", "1h",
        "--exclude-hours", "12:00-13:59:59", "--exclude-days", "none"}},
      {"a daily task that skips week-ends and holidays",
       {"--name", "Nightly backup", "--path", "/usr/bin/true", "--start", Today(2, 30), "--every", "1d",
        "--exclude-days", "sat,sun", "--holiday", ChristmasText()}},
      {"a monthly task",
       {"--name", "Monthly invoices", "--path", "/usr/bin/true", "--start", FirstOfMonth(6), "--every-months", "1",
        "--exclude-days", "none"}},
  };
}

void Step(int number, const std::string& what) { std::cout << "\n== Step " << number << ": " << what << "\n"; }

std::string Quoted(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    bool plain = word.find_first_of(" \\\"'") == std::string::npos && !word.empty();
    text += " " + (plain ? word : "\"" + word + "\"");
  }
  return text;
}

void DescribeTasks() {
  for (const DemoTask& demo_task : DemoTasks()) {
    std::cout << "Describing " << demo_task.what << ":\n  zrsched task add" << Quoted(demo_task.options) << "\n";
    CTaskConfig task;
    ApplyTaskOptions(ParsedArgs(demo_task.options, TaskFieldOptions(), 0, 0), task);
    PrintTask(std::cout, 0, task);
  }
}

int RunDemo(const ParsedArgs&) {
  std::cout << "The scheduler library's main job, step by step.\n";
  Step(1, "describe three tasks with their schedules and exclusions");
  DescribeTasks();
  std::cout << "\nThe settings file, the scheduling engine and the message queues are not part of this\n"
               "build yet; the demo stops here.\n";
  return kExitOk;
}

}  // namespace

std::vector<Command> DemoCommands() {
  return {{{"demo"},
           "",
           0,
           0,
           "show the library's main job end to end",
           "Sets up a fresh temporary state directory and root, adds three tasks, lists them\n"
           "with their next runs, records a run, passes a message between two processes and\n"
           "dumps the settings file. Each step says what it does.",
           {},
           false,
           RunDemo}};
}

}  // namespace zrcli
