#pragma once

// The task processes the service started and has not yet seen end. Each
// runs in a session of its own, so that stopping a task stops every process
// it started.

#include <sys/types.h>

#include <map>
#include <string>

#include "zrsched/ctime.h"

namespace zrschedd {

class RunningTasks {
 public:
  struct Run {
    unsigned id;
    std::string label;
    CTime started;
  };

  void Add(pid_t pid, Run run) { runs_.emplace(pid, std::move(run)); }
  bool IsRunning(unsigned id) const;
  bool Empty() const { return runs_.empty(); }

  // Records and logs each run that has ended, without waiting.
  void CollectEnded();

  // Asks every running task to end (SIGTERM to its session), gives them
  // grace_ms to do so, kills what is left, and records every end.
  void StopAll(int grace_ms);

 private:
  void Ended(pid_t pid, int wait_status);
  void SignalAll(int signal) const;

  std::map<pid_t, Run> runs_;
};

}  // namespace zrschedd
