/*
 * Encodes how a task run ended as one value, and stores it with the start time as the task's last
 * run.
 */
#include "run_records.h"

#include <sys/wait.h>

#include "zrsched/config_store.h"

namespace zrschedd {

LONG EndValue(int wait_status) {
  // Signals are placed above every exit status so the two cannot meet: SIGKILL (9) gives 265.
  if (WIFSIGNALED(wait_status)) return kKilledBySignal + WTERMSIG(wait_status);
  return WEXITSTATUS(wait_status);
}

std::string EndText(LONG value) {
  if (value >= kKilledBySignal) return "killed by signal " + std::to_string(value - kKilledBySignal);
  return "exit status " + std::to_string(value);
}

bool RecordRun(unsigned id, CTime started, LONG value) {
  CTaskConfig record;
  record.LastRunTime = started;
  record.LastRunValue = value;
  // The store answers zero when it wrote the record.
  return ConfigWriteTaskLRI(id, record) == 0;
}

}  // namespace zrschedd
