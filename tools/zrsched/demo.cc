// "zrsched demo": the library's main job end to end. Every step is a real
// zrsched command, shown before it runs, in a process of its own that loads
// the library afresh with the demo's state directory and root.

#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "child_process.h"
#include "command.h"
#include "exit_status.h"
#include "time_parsing.h"

namespace zrcli {
namespace {

// A step's description, and the options given to "task add" after its two words.
struct DemoTask {
  const char* what;
  std::vector<std::string> options;
};

// Today's date at the given hour and minute, as text for a start date.
std::string Today(int hour, int minute) {
  CTime now = CTime::GetCurrentTime();
  return StartDateText({now.GetYear(), now.GetMonth(), now.GetDay(), hour, minute, 0});
}

std::string FirstOfMonth(int hour) {
  CTime now = CTime::GetCurrentTime();
  return StartDateText({now.GetYear(), now.GetMonth(), 1, hour, 0, 0});
}

// The 25th of December of the current year, used as the nightly task's holiday.
std::string ChristmasText() { return DateText({CTime::GetCurrentTime().GetYear(), 12, 25, 0, 0, 0}); }

std::vector<DemoTask> DemoTasks() {
  return {
      {"an hourly task that keeps out of the lunch break",
       {"--name", "Hourly report", "--path", "/usr/bin/true", "--start", Today(8, 0), "--every", "1h",
        "--exclude-hours", "12:00-13:59:59"}},
      {"a daily task that skips week-ends and holidays",
       {"--name", "Nightly backup", "--path", "/usr/bin/true", "--start", Today(2, 30), "--every", "1d",
        "--exclude-days", "sat,sun", "--holiday", ChristmasText()}},
      {"a monthly task",
       {"--name", "Monthly invoices", "--path", "/usr/bin/true", "--start", FirstOfMonth(6), "--every-months",
        "1"}},
  };
}

// Temporary directories that go away with the object, unless kept.
class TemporaryPlace {
 public:
  // mkdtemp fills in the six X of the pattern in place, and the result becomes the directory's
  // path; state and root are only names below it and are not made here.
  explicit TemporaryPlace(bool keep) : keep_(keep) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zrsched-demo.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw OperationFailed("cannot make a temporary directory");
    path_ = pattern;
  }
  ~TemporaryPlace() {
    std::error_code ignored;
    // Removal errors are ignored, so the destructor never throws, even while an exception from a
    // failed step unwinds.
    if (!keep_) std::filesystem::remove_all(path_, ignored);
  }
  TemporaryPlace(const TemporaryPlace&) = delete;
  TemporaryPlace& operator=(const TemporaryPlace&) = delete;

  std::string state() const { return path_ + "/state"; }
  std::string root() const { return path_ + "/root"; }

 private:
  bool keep_;
  std::string path_;
};

void Step(int number, const std::string& what) { std::cout << "\n== Step " << number << ": " << what << "\n"; }

std::string Shown(const std::vector<std::string>& words) {
  std::string text = "$ zrsched";
  for (const std::string& word : words) {
    // Words that are empty or hold a space, backslash or quote are shown in double quotes, so
    // "Hourly report" shows as one word; this text is only printed, never run.
    bool plain = !word.empty() && word.find_first_of(" \\\"'") == std::string::npos;
    text += " " + (plain ? word : "\"" + word + "\"");
  }
  return text;
}

// Shows the command, runs it, and stops the demo when it fails.
std::string Run(const std::vector<std::string>& words) {
  std::cout << Shown(words) << "\n";
  std::string output;
  int status = RunSelf(words, &output);
  // substr(2) drops the "$ " prompt from the shown command.
  if (status != kExitOk) throw OperationFailed("the demo step \"" + Shown(words).substr(2) + "\" failed");
  return output;
}

// Adds the demo's tasks and returns their numbers.
std::vector<std::string> AddTasks() {
  std::vector<std::string> ids;
  for (const DemoTask& demo_task : DemoTasks()) {
    std::cout << "Adding " << demo_task.what << ":\n";
    std::vector<std::string> words = {"task", "add"};
    words.insert(words.end(), demo_task.options.begin(), demo_task.options.end());
    std::string output = Run(words);
    // The first line that "task add" prints is taken as the new task's number.
    ids.push_back(output.substr(0, output.find('\n')));
  }
  return ids;
}

// Starts a reader that waits on the scheduler service's queue, posts from
// another process, and shows what the reader received.
void PassMessage() {
  std::vector<std::string> reader_words = {"queue", "get", "1", "--timeout", "10000"};
  std::cout << Shown(reader_words) << "    (in the background: waits for a message)\n";
  // Started before the post runs, the reader is a second process that receives what the posting
  // process sends.
  RunningSelf reader(reader_words);
  Run({"queue", "post", "1", "1025", "7", "42"});
  std::string line;
  bool received = reader.ReadLine(line);
  // Wait is called even after a failed read, so the reader is always reaped; a missing line and a
  // failing status both stop the demo.
  if (reader.Wait() != kExitOk || !received) throw OperationFailed("the waiting process received no message");
  std::cout << "the waiting process received: " << line << "    (message, wParam, lParam)\n";
}

int RunSteps(const std::string& state, const std::string& root) {
  std::cout << "The scheduler library's main job, step by step.\n";
  Step(1, "a fresh state directory (registry, kernel objects) and root directory");
  std::cout << "state directory " << state << "\nroot directory  " << root << "\n";
  Step(2, "install the scheduler: root directory, service record, event source");
  Run({"setup", "--root", root});
  Step(3, "add three tasks with their schedules and exclusions to the settings file");
  std::vector<std::string> ids = AddTasks();
  Step(4, "list the tasks with their next allowed runs, as the scheduling engine computes them");
  Run({"task", "list"});
  Step(5, "record a run of the first task, as the service does when it starts it");
  // ids.front() is the hourly task, the first one added.
  Run({"task", "ran", ids.front(), "--value", "0"});
  Run({"task", "show", ids.front()});
  Step(6, "post a message to the scheduler service's queue from one process, receive it in another");
  PassMessage();
  Step(7, "dump the settings file");
  Run({"dump"});
  return kExitOk;
}

// The library takes its state directory when it is loaded: the demo runs
// again in a process that loads it with the demo's one.
int RunInStateDir(const std::string& state, const std::string& root) {
  // Only the state directory is made here; the root is handed to the steps as given.
  std::filesystem::create_directories(state);
  // Set in our own environment so that the child started next inherits it and loads the library
  // with the demo's state directory.
  setenv("ZRSCHED_STATE_DIR", state.c_str(), 1);
  // Any status other than kExitOk, -1 included, becomes kExitFailed.
  return RunSelf({"demo", "--state-dir", state, "--root", root}) == kExitOk ? kExitOk : kExitFailed;
}

// Trace: "zrsched demo" makes a zrsched-demo.XXXXXX folder, sets ZRSCHED_STATE_DIR to its state
// folder S and runs "demo --state-dir S --root R". That child finds its environment equal to S and
// runs the steps. When --state-dir is given but the environment names another folder, or none, the
// demo also starts itself once more before working.
int RunDemo(const ParsedArgs& args) {
  // The two options go together: a state directory without a root, or a root without a state
  // directory, is refused.
  if (args.Has("state-dir") != args.Has("root")) throw UsageError("give both --state-dir and --root, or neither");
  if (!args.Has("state-dir")) {
    TemporaryPlace place(args.Has("keep"));
    int status = RunInStateDir(place.state(), place.root());
    // The kept paths are printed while place still exists; without --keep its destructor removes
    // both.
    if (args.Has("keep")) std::cout << "\nKept: " << place.state() << " and " << place.root() << "\n";
    return status;
  }
  // Made absolute so that the comparison below can match ZRSCHED_STATE_DIR, which RunInStateDir
  // sets to this same text.
  std::string state = std::filesystem::absolute(*args.Value("state-dir")).string();
  std::string root = std::filesystem::absolute(*args.Value("root")).string();
  const char* loaded_with = getenv("ZRSCHED_STATE_DIR");
  if (loaded_with == nullptr || state != loaded_with) return RunInStateDir(state, root);
  return RunSteps(state, root);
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
           "dumps the settings file. Each step shows the zrsched command it runs.",
           {{"state-dir", OptionKind::kValue, "DIR", "work in this state directory instead of a temporary one"},
            {"root", OptionKind::kValue, "DIR", "work in this root directory (with --state-dir)"},
            {"keep", OptionKind::kFlag, "", "keep the temporary state directory and root"}},
           false,
           RunDemo}};
}

}  // namespace zrcli
