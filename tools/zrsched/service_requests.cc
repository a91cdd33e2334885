// "zrsched task run" and "zrsched service status": what the program asks of
// the running scheduler service, and what the service says about itself.

#include <unistd.h>

#include <iostream>

#include "command.h"
#include "exit_status.h"
#include "json_output.h"
#include "numbers.h"
#include "service_messages.h"
#include "service_status.h"
#include "store_access.h"
#include "time_parsing.h"
#include "time_text.h"
#include "zrsched/queues.h"

namespace zrcli {
namespace {

// Returns the status of the running service, or throws OperationFailed naming zrschedd when none
// runs; RunTask calls it only for that check and does not use the value.
zrtools::ServiceStatus RunningService() {
  std::optional<zrtools::ServiceStatus> status = zrtools::ReadRunningStatus();
  if (!status) throw OperationFailed("the scheduler service zrschedd is not running");
  return *status;
}

int RunTask(const ParsedArgs& args) {
  const unsigned id = ParseTaskId(args.Operands().at(0));
  RequireTask(id);
  RunningService();
  // The second value of the message is the caller's user id, beside the task id. Only an answer of
  // exactly 1 counts as posted; any other answer is reported as a refused request. The service is
  // checked first because a message posted while none runs would only be read by the next service
  // to start.
  if (PostMessageToQueue(zrtools::kServiceQueue, zrtools::kRunTaskNow, id, static_cast<LONG>(getuid())) != 1) {
    throw OperationFailed("the service's queue refused the request (full, or no shared block)");
  }
  std::cout << "the service was asked to start task " << id << " now\n";
  return kExitOk;
}

void PrintStatus(const std::optional<zrtools::ServiceStatus>& status) {
  if (!status) {
    std::cout << "zrschedd is not running\n";
    return;
  }
  std::cout << "zrschedd is running (pid " << status->pid << ") since " << LocalTimeText(status->started) << "\n";
  // A next_task of 0 means that no task is due, and next_due is then not printed.
  if (status->next_task == 0) {
    std::cout << "no task is due\n";
  } else {
    std::cout << "next: task " << status->next_task << " at " << LocalTimeText(status->next_due) << "\n";
  }
}

void WriteStatusJson(const std::optional<zrtools::ServiceStatus>& status) {
  JsonWriter json(std::cout);
  // "running" is always written, so a stopped service gives an object holding only "running":
  // false.
  json.BeginObject().Field("running", status.has_value());
  if (status) {
    json.Field("pid", status->pid);
    WriteMoment(json, "since", status->started);
    // The "next" object appears only when a task is due. Its moment fields are written inside it
    // by WriteMomentFields, while "since" gets its own key through WriteMoment.
    if (status->next_task != 0) {
      json.Key("next").BeginObject().Field("task", status->next_task);
      WriteMomentFields(json, status->next_due);
      json.EndObject();
    }
  }
  json.EndObject().Finish();
}

// Not running is an answer, not a failure: the status exits 0 either way.
int ServiceStatus(const ParsedArgs& args) {
  const std::optional<zrtools::ServiceStatus> status = zrtools::ReadRunningStatus();
  if (args.Json()) {
    WriteStatusJson(status);
  } else {
    PrintStatus(status);
  }
  return kExitOk;
}

}  // namespace

// The boolean before each handler is true only for the commands whose handler can write JSON. Both
// number pairs give the operand counts the usage text shows: one ID for "task run" and none for
// "service status".
std::vector<Command> ServiceRequestCommands() {
  return {
      {{"task", "run"},
       "ID",
       1,
       1,
       "ask the running service to start a task now",
       "The service starts the task at once, whatever its schedule, unless its previous\n"
       "run is still going, and records the run as it records scheduled ones.",
       {},
       false,
       RunTask},
      {{"service", "status"},
       "",
       0,
       0,
       "whether the scheduler service runs, since when, and its next task",
       "",
       {},
       true,
       ServiceStatus},
  };
}

}  // namespace zrcli
