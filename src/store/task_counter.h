#pragma once

// The storage "Tasks" and its task counter "NoCurrentTask": the highest
// task number handed out so far, held as plain ASCII digits (no encoding,
// no terminator). The counter only grows, so a deleted task's number is
// never handed out again.

#include "platform/com_ptr.h"
#include "platform/structured_storage.h"
#include "zrsched/cstring.h"

namespace zrsched {

// "T" followed by the task number in decimal: the name of its storage.
CString TaskStorageName(unsigned int nIdTask);

// The storage "Tasks" of the root, opened read-write, or none when it
// cannot be opened.
ComPtr<IStorage> ExistStorageTasks(IStorage* pStgRoot);
// ExistStorageTasks, throwing the general failure when it gives none.
ComPtr<IStorage> OpenStorageTasks(IStorage* pStgRoot);
// A new "Tasks" storage holding the counter "0".
ComPtr<IStorage> CreateStorageTasks(IStorage* pStgRoot);
// "Tasks", made when the root has no element of that name. A "Tasks" that
// exists but cannot be opened is never made afresh, which would destroy
// every task: that is the general failure.
ComPtr<IStorage> OpenOrCreateStorageTasks(IStorage* pStgRoot);

// Advances the counter by one and returns the new number. A "Tasks"
// without its counter is the general failure.
unsigned int GetNextTaskId(IStorage* pStgTasks);
// The next number of the counter that names no task storage yet: a modify
// may have made a task under a number above the counter, and an insert
// must never replace it.
unsigned int GetNextFreeTaskId(IStorage* pStgTasks);

}  // namespace zrsched
