// "zrsched next ID": when a task runs next, or its next N runs.

#include <iostream>

#include "command.h"
#include "exit_status.h"
#include "json_output.h"
#include "next_run.h"
#include "numbers.h"
#include "store_access.h"
#include "time_parsing.h"
#include "time_text.h"

namespace zrcli {
namespace {

// The upper bound for --count, the same as the help text's "1 to 1000".
constexpr unsigned kMostRuns = 1000;

// "9000 01/03/2006 14:00:00", "0 01/03/2006 14:00:00 (due now)".
std::string RunLine(const NextRun& run) {
  // A due-now run keeps seconds at 0, the NextRun default, so it prints as "0 TIME (due now)".
  return std::to_string(run.seconds) + " " + LocalTimeText(run.at) +
         (run.kind == NextRun::Kind::kDueNow ? " (due now)" : "");
}

// Called only when the first entry is neither kAt nor kDueNow. kNever and any other kind fall to
// the default and print the reason.
std::string NoRunText(unsigned id, const NextRun& next) {
  const std::string task = "task " + std::to_string(id);
  switch (next.kind) {
    case NextRun::Kind::kPassed:
      return task + " runs once and its start has passed";
    case NextRun::Kind::kAtStartup:
      return task + " runs only at start-up";
    case NextRun::Kind::kInactive:
      return task + " is inactive: it does not run (zrsched task enable " + std::to_string(id) + ")";
    default:
      return task + " will never run: " + next.reason;
  }
}

bool IsRun(const NextRun& run) { return run.kind == NextRun::Kind::kAt || run.kind == NextRun::Kind::kDueNow; }

int ShowNextRun(const ParsedArgs& args) {
  unsigned id = ParseTaskId(args.Operands().at(0));
  // Without --now, the moment is parsed from the word "now"; without --count, one run is computed.
  CTime now = ParseMoment(args.Value("now").value_or("now"), "--now");
  unsigned count = args.Has("count") ? ParseUnsigned(*args.Value("count"), "--count", 1, kMostRuns) : 1;
  CTaskConfig task = ReadExistingTask(id);
  // The list is never empty: its first entry is ComputeNextRun's answer, either a run or the
  // reason there is none.
  std::vector<NextRun> runs = ComputeNextRuns(task, now, count);
  if (args.Json()) {
    JsonWriter json(std::cout);
    json.BeginObject().Field("id", id);
    WriteMoment(json, "now", now);
    WriteNextRunJson(json, runs.front());
    // The runs array holds only actual runs. A task with no run therefore gets next_run null with
    // its reason, and an empty array.
    json.Key("runs").BeginArray();
    for (const NextRun& run : runs) {
      if (IsRun(run)) WriteRunObject(json, run);
    }
    json.EndArray().EndObject().Finish();
  } else if (!IsRun(runs.front())) {
    std::cout << NoRunText(id, runs.front()) << "\n";
  } else {
    // Further entries are only appended after a run, so every line printed here is a run.
    for (const NextRun& run : runs) std::cout << RunLine(run) << "\n";
  }
  return kExitOk;
}

}  // namespace

std::vector<Command> NextCommands() {
  return {{{"next"},
           "ID",
           1,
           1,
           "seconds to a task's next allowed run, and its local time",
           "Prints \"SECONDS dd/mm/yyyy hh:mm:ss\", one line per run with --count. The run is\n"
           "the first occurrence that the task's exclusions allow, as the scheduling engine\n"
           "computes it. An occurrence that has come (now, or earlier this month for a\n"
           "monthly task) and has not run since is due now: \"0 TIME (due now)\".",
           {{"now", OptionKind::kValue, "TIME", "compute as of TIME instead of now"},
            {"count", OptionKind::kValue, "N", "show the next N runs (1 to 1000)"}},
           true,
           ShowNextRun}};
}

}  // namespace zrcli
