#include "running_tasks.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_records.h"
#include "service_events.h"

namespace zrschedd {

bool RunningTasks::IsRunning(unsigned id) const {
  for (const auto& [pid, run] : runs_) {
    if (run.id == id) return true;
  }
  return false;
}

void RunningTasks::CollectEnded() {
  for (auto it = runs_.begin(); it != runs_.end();) {
    const pid_t pid = (it++)->first;
    int wait_status = 0;
    if (waitpid(pid, &wait_status, WNOHANG) == pid) Ended(pid, wait_status);
  }
}

void RunningTasks::StopAll(int grace_ms) {
  SignalAll(SIGTERM);
  constexpr int kStepMs = 20;
  for (int waited = 0; !runs_.empty() && waited < grace_ms; waited += kStepMs) {
    usleep(kStepMs * 1000);
    CollectEnded();
  }
  SignalAll(SIGKILL);
  while (!runs_.empty()) {
    int wait_status = 0;
    const pid_t pid = runs_.begin()->first;
    // A wait that fails leaves a status that reads as "killed by SIGKILL".
    if (waitpid(pid, &wait_status, 0) != pid) wait_status = SIGKILL;
    Ended(pid, wait_status);
  }
}

void RunningTasks::Ended(pid_t pid, int wait_status) {
  const Run run = runs_.at(pid);
  runs_.erase(pid);
  const LONG value = EndValue(wait_status);
  RecordRun(run.id, run.started, value);
  LogTaskEnded(run.label, EndText(value), value != 0);
}

void RunningTasks::SignalAll(int signal) const {
  // A child that has not yet made its session gets the signal alone.
  for (const auto& [pid, run] : runs_) {
    if (kill(-pid, signal) != 0) kill(pid, signal);
  }
}

}  // namespace zrschedd
