#pragma once

// The task storages: one storage "T" + number per task inside "Tasks",
// holding the task's values (stored value encoding), its three record
// streams, and the sub-storages "Exclusions", "Spec_User" and "Script".

#include "platform/structured_storage.h"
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
// exist.
void ModifyTask(unsigned int nIdTask, CTaskConfig& task);
// Reads the task storage of nIdTask into task; the general failure when
// there is none.
void ReadTask(unsigned int nIdTask, CTaskConfig& task);

// Stores every value stream below storage, at any depth, into task.
void ReadTaskStorage(IStorage* storage, CTaskConfig& task);
// Stores the value of stream into the field that name stands for; a name
// that stands for no field is ignored.
void ReadTaskValue(IStream* stream, const CString& name, CTaskConfig& task);

}  // namespace zrsched
