#pragma once

// The task storages: one storage "T" + number per task inside "Tasks",
// holding the task's values (stored value encoding), its three record
// streams, and the sub-storages "Exclusions", "Spec_User" and "Script".

#include "platform/structured_storage.h"
#include "store/cache/store_changes.h"
#include "store/cache/task_values.h"
#include "zrsched/cstring.h"
#include "zrsched/task_config.h"

namespace zrsched {

// Writes task as the task nIdTask, or under the next free number of the
// counter when nIdTask is 0, and returns the number written. Makes "Tasks"
// when the settings file has none. The task storage is written afresh.
unsigned int WriteTask(CTaskConfig& task, unsigned int nIdTask);
// Destroys the task storage of nIdTask, when there is one. "Tasks" must
// exist.
void DeleteTask(unsigned int nIdTask);
// Replaces the task storage of nIdTask (made when missing) by task; with
// nIdTask 0 the task is written under the next free number. "Tasks" must
// exist. Answers what changed: the task's values, or the set of tasks when
// the storage was made afresh.
StoreChange ModifyTask(unsigned int nIdTask, CTaskConfig& task);
// The values of the task storage of nIdTask; the general failure when
// there is none.
TaskValues ReadTask(unsigned int nIdTask);

}  // namespace zrsched
