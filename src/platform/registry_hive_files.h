#pragma once

// Where each registry hive keeps its database file, and how that file and
// its directory come into being with the right owners and modes.
//
// Machine hive: <state directory>/registry/machine.db, the directory 2775
// and the file 0664, both of the scheduler group: every account reads it,
// only the owner and the scheduler group write it.
// User hive of the effective user: <state directory>/registry/users/<uid>/
// user.db when ZRSCHED_STATE_DIR is set (users/ is a sticky directory,
// made with the machine hive's directory, that everyone may add to; each
// user's own directory is 0700 and must be owned by that user), else <home>/.local/share/zrsched/registry/user.db. The
// file is 0600.

#include <string>

#include "zrsched/win_types.h"

namespace zrsched {

enum class Hive { kLocalMachine, kCurrentUser };

std::string HiveFilePath(Hive hive);

bool HiveFileExists(const std::string& path);

// Whether the calling process may change the hive file (and create its
// journal beside it).
bool CallerMayWriteHive(const std::string& path);

// Makes the hive's directory and an empty file with the hive's owner and
// mode when they are missing. ERROR_SUCCESS, or ERROR_ACCESS_DENIED when
// the caller may not create or write them (or a user directory belongs to
// someone else).
LONG PrepareHiveFile(Hive hive, const std::string& path);

}  // namespace zrsched
