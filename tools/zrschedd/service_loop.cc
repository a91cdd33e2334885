#include "service_loop.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "run_plan.h"
#include "run_records.h"
#include "service_events.h"
#include "service_messages.h"
#include "task_launch.h"
#include "zrsched/config_store.h"
#include "zrsched/queues.h"

namespace zrschedd {
namespace {

// The longest wait between two looks at the settings file, for changes
// made by programs that post no message.
constexpr int64_t kLookIntervalMs = 1000;
// How long running tasks are given to end when the service stops.
constexpr int kStopGraceMs = 1500;
// Marks a run started by the schedule rather than asked for by a user.
constexpr unsigned kBySchedule = ~0u;

CTime Now() { return CTime::GetCurrentTime(); }

int64_t NowMs() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// What ConfigReadTask answers for a task that does not exist; any other
// failure is the store's (the settings file held by another opener...).
constexpr unsigned kNoSuchTask = 1;
// How soon a task whose settings could not be read at its time is tried
// again.
constexpr int kRetrySeconds = 1;

// Every task number, or nothing when the list could not be read. No list
// means no tasks, or a settings file that could not be read: a read of the
// scheduler settings, which opens the same file, tells which.
std::optional<std::vector<unsigned>> AllTaskIds() {
  std::vector<unsigned> ids;
  LONG* list = ConfigGetAllTaskIDs();
  CSchedConfig probe;
  if (list == nullptr && ConfigReadScheduler(probe) != 0) return std::nullopt;
  for (LONG* entry = list; entry != nullptr && *entry != 0; ++entry) ids.push_back(static_cast<unsigned>(*entry));
  ConfigRemoveAllIDs(list);
  return ids;
}

}  // namespace

ServiceLoop::ServiceLoop(const std::string& root, const zrtools::ServiceFolders& folders, zrtools::StatusFile& status,
                         const SignalWatch& signals)
    : folders_(folders), status_(status), signals_(signals), store_(root), started_(Now()) {}

void ServiceLoop::Run() {
  StartUp();
  while (!signals_.StopAsked()) {
    StartDue(Now());
    WriteStatus();
    std::optional<DueTable::Entry> nearest = due_.Nearest();
    HandleMessages(nearest ? nearest->due : Now() + CTimeSpan(3600));
    running_.CollectEnded();
    // Also when a message came: the files cannot tell the change it
    // announced from one another program made in the same wait.
    if (store_.Changed() || plan_again_) PlanAll(Now());
  }
  LogServiceStopping();
  running_.StopAll(kStopGraceMs);
}

void ServiceLoop::StartUp() {
  const CTime now = Now();
  const CTime boot = BootTime();
  for (unsigned id : AllTaskIds().value_or(std::vector<unsigned>{})) {
    CTaskConfig task;
    if (ConfigReadTask(id, task) == 0 && StartsAtStartup(task, boot)) Start(id, now, kBySchedule);
  }
  PlanAll(now);
}

// A store that cannot be read leaves the plans as they are, and the pass is
// made again at the next look. The files are looked at before they are
// read, so that a change made during the pass is seen at the next look.
void ServiceLoop::PlanAll(CTime now) {
  plan_again_ = false;
  store_.Changed();
  const std::optional<std::vector<unsigned>> ids = AllTaskIds();
  if (!ids) {
    plan_again_ = true;
    return;
  }
  for (unsigned id : *ids) Plan(id, now);
  due_.KeepOnly(*ids);
}

void ServiceLoop::Plan(unsigned id, CTime now) {
  CTaskConfig task;
  const unsigned result = ConfigReadTask(id, task);
  if (result == kNoSuchTask) return due_.Set(id, std::nullopt);
  if (result != 0) {
    plan_again_ = true;
    return;
  }
  std::optional<CTime> next = NextStart(task, now);
  // A run that came due while the service was busy is not lost by planning
  // again after it: it is started as it would have been.
  const std::optional<CTime> planned = due_.DueOf(id);
  if (planned && *planned <= now && task.GetIsActive() == 1) next = planned;
  due_.Set(id, next);
}

void ServiceLoop::StartDue(CTime now) {
  for (unsigned id : due_.TakeDue(now)) Start(id, now, kBySchedule);
}

void ServiceLoop::Start(unsigned id, CTime now, unsigned asked_by) {
  CTaskConfig task;
  const unsigned result = ConfigReadTask(id, task);
  if (result == kNoSuchTask) return;
  if (result != 0) return due_.Set(id, now + CTimeSpan(kRetrySeconds));
  // Disabled since it was planned, by a program that did not say so.
  if (asked_by == kBySchedule && task.GetIsActive() != 1) return;
  const std::string label = TaskLabel(id, task);
  if (running_.IsRunning(id)) {
    LogRunSkipped(label);
  } else {
    if (asked_by == kBySchedule) {
      LogTaskStarting(label);
    } else {
      LogTaskStartedBy(label, asked_by);
    }
    const Launch launch = LaunchTask(id, task, folders_);
    if (launch.error.empty()) {
      running_.Add(launch.pid, {id, label, now});
    } else {
      LogTaskNotStarted(label, launch.error);
    }
    RecordRun(id, now, launch.error.empty() ? kStillRunning : kCouldNotStart);
  }
  // The next run is planned as if this one had run, also when it was skipped.
  task.LastRunTime = now;
  due_.Set(id, NextStart(task, now));
}

void ServiceLoop::HandleMessages(CTime due) {
  const int64_t until_due = static_cast<int64_t>(due.GetTime()) * 1000 - NowMs();
  DWORD timeout = static_cast<DWORD>(std::clamp<int64_t>(until_due, 0, kLookIntervalMs));
  UINT message = 0, wparam = 0;
  LONG lparam = 0;
  while (GetNextMessageFromQueue(zrtools::kServiceQueue, &message, &wparam, &lparam, timeout) == 1) {
    Handle(message, wparam, lparam);
    timeout = 0;
  }
}

void ServiceLoop::Handle(UINT message, UINT wparam, LONG lparam) {
  const CTime now = Now();
  if (message == zrtools::kConfigChanged && wparam == 0) PlanAll(now);
  if (message == zrtools::kConfigChanged && wparam != 0) Plan(wparam, now);
  if (message == zrtools::kRunTaskNow) Start(wparam, now, static_cast<unsigned>(lparam));
}

void ServiceLoop::WriteStatus() {
  zrtools::ServiceStatus status{getpid(), started_.GetTime(), 0, 0};
  if (std::optional<DueTable::Entry> nearest = due_.Nearest()) {
    status.next_task = nearest->id;
    status.next_due = nearest->due.GetTime();
  }
  status_.Write(status);
}

}  // namespace zrschedd
