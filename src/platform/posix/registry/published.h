#pragma once

// The published copy of the machine hive. The hive's own database is open to
// its owner and the scheduler group only: it holds the mail credentials, and
// a reader's lock on it would hold up every writer. What every account must
// read, the key "Software\Quillmor\Vardeko\1.0" with its values ("AppDir",
// the scheduler's root directory), is copied into a small database of its
// own, registry/machine.public.db, readable by everyone. Writers never lock
// or change that file: each writes a new copy beside it and renames it into
// place, so a reader holding the old copy open, locked or in a read
// transaction holds up nobody. Callers who may not write the machine hive
// read this copy instead of the hive.

#include <cstdint>

#include <sqlite3.h>

#include "platform/posix/registry/hive_files.h"
#include "zrsched/win_types.h"

namespace zrsched {

// Whether a change of the key `id` of `hive` changes what is published.
bool IsPublishedKey(sqlite3* db, Hive hive, int64_t id);

// Writes the published copy afresh from the machine hive as it stands. It
// takes the hive's write lock for the copy, so that copies are made in the
// order of the changes: call it outside any transaction.
LONG PublishMachineValues(sqlite3* db);

}  // namespace zrsched
