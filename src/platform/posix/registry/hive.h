#pragma once

// The hives' databases and each process's connection to them. Tables:
// keys(id, parent, name, class) with the root key as id 1, and
// vals(key, name, type, data) in the order the values were first set.
//
// A process keeps one connection per hive, opened at its first call and
// used by every later call, one call at a time; a child made by fork opens
// its own, and a hive file that was replaced or changed behind the
// connection (restored from a copy, damaged) is opened afresh. The hive's
// database keeps a write-ahead log: readers never wait for a writer, a
// writer waits (up to a minute) only for another writer, a change is kept
// with one sync of the log, and a change interrupted by a crash is undone
// by the next connection.

#include <sqlite3.h>

#include <cstdint>
#include <functional>

#include "platform/posix/registry/hive_files.h"
#include "platform/posix/registry/sqlite_statement.h"
#include "zrsched/win_types.h"

namespace zrsched {

inline constexpr int64_t kRootKeyId = 1;

enum class HiveUse {
  kRead,    // the hive, or for a caller who may not write the machine hive its published copy
  kWrite,   // the hive itself; ERROR_ACCESS_DENIED for a caller who may not write it
  kCreate,  // as kWrite, making the hive when it is missing
};

// Runs work on the process's connection to the hive. Without kCreate, a
// missing hive answers ERROR_FILE_NOT_FOUND; folders or files that another
// account controls answer ERROR_ACCESS_DENIED.
LONG WithHive(Hive hive, HiveUse use, const std::function<LONG(sqlite3*)>& work);

// Makes the tables in a new, empty database.
int CreateRegistryTables(sqlite3* db);

// The registry result code for a failed SQLite call.
LONG RegistryResultOf(int sqlite_result);

}  // namespace zrsched
