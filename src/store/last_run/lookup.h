#pragma once

// Finding a task's last-run record for a reader: through the process's
// copy of the file (last_run_copy.h) while the file is unchanged, else in
// the file, whose records are then copied.

#include <optional>

#include "platform/whole_file.h"
#include "store/last_run/last_run_file.h"

namespace zrsched {

// Finds the first record of nIdTask, none when the file has none.
// kMissing when there is no file, kNotPermitted when it may not be read; a
// file that fails to read throws the general failure.
FileOutcome FindRecordOf(unsigned int nIdTask, std::optional<LastRunRecord>* found);

}  // namespace zrsched
