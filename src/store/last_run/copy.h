#pragma once

// A copy, kept in the process, of the last-run file's records, so that
// finding one task's record does not read the whole file again while it is
// unchanged. A copy is used only for the same file in the same state (same
// device, inode, size, modification and change times). Time stamps can be
// coarser than the changes they record, so a file changed in place within
// the same tick keeps its state: only a copy taken of a file whose last
// change was a few seconds old holds the file's values (any change made
// after that moves the file's change time, whoever makes it and however).
// A copy taken earlier tells only where each task's first record lay; the
// reader reads that record again and checks that it still belongs to the
// task.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/whole_file.h"
#include "store/last_run/last_run_file.h"

namespace zrsched {

// What the copy says of one task's first record.
struct CopiedRecord {
  bool settled = false;                 // the copy holds the file's values
  std::optional<uint64_t> offset;       // where the record lies, none when the file had none
  std::optional<LastRunRecord> record;  // its value when the copy was taken
};

// Looks nIdTask up in the copy of the file at path in that state; false
// when there is no such copy.
bool FindInLastRunCopy(const std::string& path, const FileState& state, unsigned int nIdTask, CopiedRecord* found);

// Whether the file's last change is old enough to be told from any later
// one.
bool IsSettled(const FileState& state);

// Brings the copy of the file at path, taken in state before, along with
// a change of the record at index to record (of the same task), or with
// record appended at index, the count of records; the file is now in state
// after. The copy then tells only where records lie. False, the copy left
// as it was, when there is no such copy or it does not agree.
bool FollowLastRunChange(const std::string& path, const FileState& before, const FileState& after, size_t index,
                         const LastRunRecord& record);

// Keeps records, read from the file at path in that state, as its copy;
// settled tells whether the file was settled before they were read.
void KeepLastRunCopy(const std::string& path, const FileState& state, bool settled,
                     std::vector<LastRunRecord> records);

}  // namespace zrsched
