#pragma once

// The configuration store: the settings file "Config\ZrSched.par" (the
// scheduler-wide settings and one storage per task) and the last-run file
// "Config\LastRun.dat" under the scheduler's root directory.
//
// Every operation waits for the machine-wide read/write mutex, opens the
// settings file (creating an empty one when it cannot be opened), works,
// releases everything and returns a store result code: 0 on success, the
// HRESULT of a failing structured-storage call (top bit set), or 1 for any
// other failure (the settings file could neither be opened nor created, an
// element of an unexpected kind, ...).

#include "zrsched/export.h"
#include "zrsched/sched_config.h"
#include "zrsched/task_config.h"
#include "zrsched/win_types.h"

ZRSCHED_API unsigned int ConfigWriteScheduler(const CSchedConfig& config);
ZRSCHED_API unsigned int ConfigReadScheduler(CSchedConfig& config);

// Returns the new task's number (a positive number below 0x80000000), or a
// failure code (1 or an HRESULT).
ZRSCHED_API unsigned int ConfigInsertTask(CTaskConfig& task);
ZRSCHED_API unsigned int ConfigModifyTask(unsigned int nIdTask, CTaskConfig& task);
ZRSCHED_API unsigned int ConfigDeleteTask(unsigned int nIdTask);
// Fills task from its storage and its last-run record.
ZRSCHED_API unsigned int ConfigReadTask(unsigned int nIdTask, CTaskConfig& task);
// Every task number (signed 32-bit), ended by 0, or null. The list belongs to the caller, who hands it
// back to ConfigRemoveAllIDs.
ZRSCHED_API LONG* ConfigGetAllTaskIDs();
ZRSCHED_API void ConfigRemoveAllIDs(LONG* ids);

// Records task's LastRunTime and LastRunValue as the last run of nIdTask.
ZRSCHED_API unsigned int ConfigWriteTaskLRI(unsigned int nIdTask, CTaskConfig& task);

// Writes the settings file's tree to ".\DumpTree.txt" without taking the
// read/write mutex, then shows a message box.
ZRSCHED_API unsigned int DumpTree();
