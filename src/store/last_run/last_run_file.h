#pragma once

// The last-run file (path g_sLastRunDat): a sequence of 12-byte records,
// each a task number (unsigned), a last-run time and a last-run value
// (signed), little-endian, in the order their tasks were first written. No
// header, count or terminator; bytes after the last whole record are
// ignored. Writes and deletes change the file in place, made safe by the
// journal beside it (journal.h), which every routine first completes
// (recovery.h). Every routine throws the general failure when it
// fails.

#include <cstdint>

#include "zrsched/task_config.h"

namespace zrsched {

struct LastRunRecord {
  uint32_t nTaskId;
  int32_t LastRunTime;
  int32_t LastRunValue;
};

// Stores task's LastRunTime and LastRunValue as the record of nIdTask: the
// first record of that number is updated in place, or a record is appended
// (a missing file is made with it). A file that exists but cannot be read
// is a failure and keeps its records.
void WriteTaskLRI(const CTaskConfig& task, unsigned int nIdTask);
// Sets task's two last-run members from the first record of nIdTask, or to
// the never-run time and -1 when there is none. Without a file, task is
// left as it is and the answer is false.
bool ReadTaskLRI(unsigned int nIdTask, CTaskConfig& task);
// Removes every record of nIdTask, moving the records after its first up
// in their order, in place under the journal (a file that may only be
// read is replaced instead). Without a file, nothing happens.
void DeleteTaskLRI(unsigned int nIdTask);

}  // namespace zrsched
