#pragma once

// The configuration store: the settings file "Config\ZrSched.par" (the
// scheduler-wide settings and one storage per task) and the last-run file
// "Config\LastRun.dat" under the scheduler's root directory.
//
// Every operation below except ConfigRemoveAllIDs and DumpTree waits for the
// machine-wide read/write mutex without time limit, holds it for the whole
// operation and releases it before returning. While the mutex cannot be had
// (this process could neither create nor open it, as an account outside its
// access list on Windows, or the wait failed), an operation touches nothing
// and answers STG_E_LOCKVIOLATION (0x80030021); ConfigGetAllTaskIDs answers
// null. Each operation opens the settings file (creating it when missing; a
// file that is not a readable compound file is first kept beside it as
// "ZrSched.par.damaged-<UTC date>" and replaced by an empty one), works, and
// closes it again. A read may instead answer from the tasks and the list this
// process read before, while the store's board of changes shows that no
// process changed the files since and nobody holds the settings file. Callers
// own every object they pass.
//
// Store result code: 0 on success; STG_E_LOCKVIOLATION while the read/write
// mutex cannot be had; the HRESULT of a failing structured-storage call
// (top bit set); or 1 for any other failure: the settings file could
// neither be opened nor created (for example while another process or
// DumpTree holds it), an element of an unexpected kind, a missing "Tasks"
// storage or task, an unreadable last-run file.

#include "zrsched/export.h"
#include "zrsched/sched_config.h"
#include "zrsched/task_config.h"
#include "zrsched/win_types.h"

// Replaces the storage "Scheduler" by config's values. Returns a store
// result code.
ZRSCHED_API unsigned int ConfigWriteScheduler(const CSchedConfig& config);
// Reads the storage "Scheduler" into config; a field without a stored value
// keeps its value, and a file without "Scheduler" changes nothing and
// returns 0. Returns a store result code.
ZRSCHED_API unsigned int ConfigReadScheduler(CSchedConfig& config);

// Writes task under a new number: the next value of the task counter that
// names no task yet (numbers of deleted tasks are never handed out again).
// Makes the "Tasks" storage on the first insert. Returns the new number (a
// positive number below 0x80000000), or a failure code: 1 (which cannot be
// told from the first task's number) or an HRESULT.
ZRSCHED_API unsigned int ConfigInsertTask(CTaskConfig& task);
// Rewrites the task nIdTask from task (made when missing; nIdTask 0 writes
// a new task and returns 0). Its last-run record is left alone. Needs the
// "Tasks" storage. Returns a store result code.
ZRSCHED_API unsigned int ConfigModifyTask(unsigned int nIdTask, CTaskConfig& task);
// Removes the task nIdTask (0 when there is no such task) and then its
// last-run records. Returns a store result code.
ZRSCHED_API unsigned int ConfigDeleteTask(unsigned int nIdTask);
// Fills task from the task nIdTask, then its LastRunTime and LastRunValue
// from the last-run file (the never-run time and -1 when it has no record;
// left as they were when there is no last-run file). A field without a
// stored value keeps its value. Returns 1 when there is no such task.
ZRSCHED_API unsigned int ConfigReadTask(unsigned int nIdTask, CTaskConfig& task);
// Every task number (signed 32-bit), in the settings file's order, ended by
// 0; null when there is no task or the operation failed (the read/write
// mutex could not be had included). The list belongs to the caller, who
// hands it back to ConfigRemoveAllIDs.
ZRSCHED_API LONG* ConfigGetAllTaskIDs();
// Frees a list from ConfigGetAllTaskIDs; null does nothing. Takes no lock.
ZRSCHED_API void ConfigRemoveAllIDs(LONG* ids);

// Records task's LastRunTime and LastRunValue as the last run of nIdTask
// (whether or not such a task exists). Returns 0; 1 when the last-run file
// cannot be read or rewritten, its records then staying as they were; or
// STG_E_LOCKVIOLATION, writing nothing, while the read/write mutex cannot
// be had.
ZRSCHED_API unsigned int ConfigWriteTaskLRI(unsigned int nIdTask, CTaskConfig& task);

// Writes the settings file's tree to "DumpTree.txt" in the current
// directory (passwords masked), then shows a message box (see
// zrsched/message_box.h). Takes no lock: while it runs, every other opener
// of the settings file fails. Returns 0 when done or when the settings file
// could not be opened (no dump is written then), 1 when the dump stopped on
// a failure.
ZRSCHED_API unsigned int DumpTree();
