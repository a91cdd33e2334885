// "zrsched next ID": when a task may run next.

#include <iostream>

#include "command.h"
#include "exit_status.h"
#include "json_output.h"
#include "next_run.h"
#include "numbers.h"
#include "store_access.h"
#include "time_parsing.h"

namespace zrcli {
namespace {

int ShowNextRun(const ParsedArgs& args) {
  unsigned id = ParseTaskId(args.Operands().at(0));
  CTime now = ParseMoment(args.Value("now").value_or("now"), "--now");
  CTaskConfig task = ReadExistingTask(id);
  NextRun next = ComputeNextRun(task, now);
  if (args.Json()) {
    JsonWriter json(std::cout);
    json.BeginObject().Field("id", id).Field("now", LocalTimeText(now));
    WriteNextRunJson(json, next);
    json.EndObject().Finish();
  } else if (next.kind == NextRun::Kind::kAt) {
    std::cout << next.seconds << " " << LocalTimeText(next.at) << "\n";
  } else {
    std::cout << "task " << id << " has no next run: " << NextRunText(next) << "\n";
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
           "Prints \"SECONDS dd/mm/yyyy hh:mm:ss\". The run is the first occurrence that the\n"
           "task's exclusions allow, as the scheduling engine computes it.",
           {{"now", OptionKind::kValue, "TIME", "compute as of TIME instead of now"}},
           true,
           ShowNextRun}};
}

}  // namespace zrcli
