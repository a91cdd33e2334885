#pragma once

// The service's loop around the library: plan when each task is next due,
// wait on the service's queue until the nearest due time or a message,
// start what is due, record each run, and plan again. The rules about when
// a task runs are the scheduling engine's (see run_plan.h).

#include <string>

#include "due_table.h"
#include "running_tasks.h"
#include "service_folders.h"
#include "service_status.h"
#include "signal_watch.h"
#include "store_watch.h"
#include "zrsched/win_types.h"

namespace zrschedd {

class ServiceLoop {
 public:
  // root: the scheduler's root directory, with its final separator.
  ServiceLoop(const std::string& root, const zrtools::ServiceFolders& folders, zrtools::StatusFile& status,
              const SignalWatch& signals);

  // Runs until a stop is asked, then stops the running tasks.
  void Run();

 private:
  void StartUp();
  void PlanAll(CTime now);
  void Plan(unsigned id, CTime now);
  void StartDue(CTime now);
  void Start(unsigned id, CTime now, unsigned asked_by);
  void HandleMessages(CTime due);
  void Handle(UINT message, UINT wparam, LONG lparam);
  void WriteStatus();

  const zrtools::ServiceFolders& folders_;
  zrtools::StatusFile& status_;
  const SignalWatch& signals_;
  StoreWatch store_;
  DueTable due_;
  RunningTasks running_;
  CTime started_;
  bool plan_again_ = false;  // a pass found the store unreadable
};

}  // namespace zrschedd
