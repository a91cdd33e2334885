#pragma once

// One connection to a registry hive's database, and the tables it holds:
// keys(id, parent, name, class) with the root key as id 1, and
// vals(key, name, type, data) in the order the values were first set.

#include <cstdint>
#include <string>

#include "platform/registry_hive_files.h"
#include "platform/sqlite_statement.h"
#include "zrsched/win_types.h"

namespace zrsched {

inline constexpr int64_t kRootKeyId = 1;

// Opens the hive for reading, or for writing (ERROR_ACCESS_DENIED when the
// caller may not write it). With create, a missing hive is made; without,
// a missing hive answers ERROR_FILE_NOT_FOUND. A caller who may not write
// the hive cannot read it either while a write interrupted by a crash
// awaits its rollback by the next caller who may (ERROR_ACCESS_DENIED).
LONG OpenHive(Hive hive, bool for_writing, bool create, SqliteConnection* connection);

// The registry result code for a failed SQLite call.
LONG RegistryResultOf(int sqlite_result);

}  // namespace zrsched
