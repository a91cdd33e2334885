#pragma once

// The program's way into the configuration store: every call checks the
// store's result code and throws OperationFailed with a one-line reason.

#include <vector>

#include "zrsched/task_config.h"

namespace zrcli {

// Throws OperationFailed unless the scheduler's root directory is set: the
// library would otherwise keep its files under "/Config".
void RequireSetUp();

// Every task number, in increasing order.
std::vector<unsigned> TaskIds();
// The task with its last run, for a number from TaskIds().
CTaskConfig ReadTask(unsigned id);
// The same, checking first that the task exists: OperationFailed "there is
// no task N" otherwise.
CTaskConfig ReadExistingTask(unsigned id);
// Stores a new task and returns its number.
unsigned InsertTask(CTaskConfig& task);

}  // namespace zrcli
