#pragma once

// A copy, kept in the process, of the last-run file's records, so that
// reading one task's record does not read the file again while it is
// unchanged. A copy is used only for the same file in the same state (same
// device, inode, size, modification and change times), and is taken only
// of a file whose last change is a few seconds old: time stamps can be
// coarser than the changes they record, but any change made after that
// moves the file's change time, whoever makes it and however.

#include <optional>
#include <string>
#include <vector>

#include "platform/whole_file.h"
#include "store/last_run_file.h"

namespace zrsched {

// Looks nIdTask up in the copy of the file at path in that state, setting
// found to its first record or to none; false when there is no such copy.
bool FindInLastRunCopy(const std::string& path, const FileState& state, unsigned int nIdTask,
                       std::optional<LastRunRecord>* found);

// Whether the file's last change is old enough to be told from any later
// one, so that a copy of it may be kept.
bool IsSettled(const FileState& state);

// Keeps records as the copy of the file at path in that state, which must
// be settled.
void KeepLastRunCopy(const std::string& path, const FileState& state, std::vector<LastRunRecord> records);

}  // namespace zrsched
