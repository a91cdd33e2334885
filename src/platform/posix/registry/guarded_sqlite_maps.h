#pragma once

// SQLite maps a hive's shared index (-shm) from a file that every member
// of the scheduler group may write, so a member could cut it short and
// end any process reading the registry with SIGBUS. Once installed, every
// shared mapping SQLite makes of a file is guarded (mapping_guard.h) for
// as long as it stays mapped.

namespace zrsched {

// Installs the guard in SQLite's table of system calls; later calls do
// nothing.
void GuardSqliteMaps();

}  // namespace zrsched
