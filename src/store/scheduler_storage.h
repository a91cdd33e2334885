#pragma once

// The scheduler-wide settings in the settings file: the storage
// "Scheduler" with its values and its sub-storage "Default_User".

#include "platform/structured_storage.h"
#include "zrsched/cstring.h"
#include "zrsched/sched_config.h"

namespace zrsched {

// Replaces the storage "Scheduler" by one holding config.
void WriteScheduler(const CSchedConfig& config);
// Reads the first top-level storage named szStgSearch (exact comparison)
// into config; nothing is read when there is none.
void ReadScheduler(CSchedConfig& config, const CString& szStgSearch);
// Applies every value stream below storage, at any depth, to config.
void ReadSchedulerStorage(IStorage* storage, CSchedConfig& config);
// Applies the value of stream to the field that name stands for; a name
// that stands for no field is ignored.
void ReadSchedulerValue(IStream* stream, const CString& name, CSchedConfig& config);

}  // namespace zrsched
