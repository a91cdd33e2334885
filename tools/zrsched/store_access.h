#pragma once

// The program's way into the configuration store: every call checks the
// store's result code and throws OperationFailed with a one-line reason,
// the real cause when the library's code does not say it.
//
// The library answers a settings file that is not a readable compound file
// by keeping it aside and carrying on with a new empty one, which would
// show as "no tasks". Every call below therefore also fails when the call
// it checks has set the file aside, naming the copy that holds the old
// settings.

#include <string>
#include <vector>

#include "zrsched/task_config.h"

namespace zrcli {

// Throws OperationFailed unless the scheduler's root directory is set: the
// library would otherwise keep its files under "/Config". Every command
// calls it before its first call of the store: it notes the damaged copies
// that are already there.
void RequireSetUp();

// Throws OperationFailed "<action> failed: <reason>" unless result is 0,
// and the set-aside failure described above. For the store's general
// failure (1) the reason is what keeps this account from the settings
// file, when something does.
void CheckStoreResult(unsigned int result, const std::string& action);

// Reads the scheduler settings only to learn whether the settings file can
// be read; throws as CheckStoreResult does when it cannot.
void ProbeSettingsFile(const std::string& action);

// Every task number, in increasing order. Throws OperationFailed when the
// task list cannot be read (which the library may answer as "no tasks").
std::vector<unsigned> TaskIds();
// The task with its last run, for a number from TaskIds().
CTaskConfig ReadTask(unsigned id);
// Throws OperationFailed "there is no task N" unless the task exists.
void RequireTask(unsigned id);
// RequireTask, then ReadTask.
CTaskConfig ReadExistingTask(unsigned id);
// Stores a new task and returns its number.
unsigned InsertTask(CTaskConfig& task);

}  // namespace zrcli
