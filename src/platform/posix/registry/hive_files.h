#pragma once

// Where each registry hive keeps its database file, and how that file and
// its folders come into being with the right owners and modes.
//
// Machine hive: <state directory>/registry/machine.db, the folder 2775 and
// the file 0660, both of the scheduler group: only the owner and the
// scheduler group read or write it. Beside it, machine.public.db (0644)
// holds what every account reads (registry_published.h).
// User hive of the effective user: <state directory>/registry/users/<uid>/
// user.db when ZRSCHED_STATE_DIR is set (users/ is a sticky folder, made
// with the machine hive's folder, that everyone may add to; each user's own
// folder is 0700 and must be owned by that user), else
// <home>/.local/share/zrsched/registry/user.db. The file is 0600.
//
// Every folder on the way from the state directory, and the file itself,
// is checked when the hive is opened (state_checks.h).

#include <string>

#include "zrsched/win_types.h"

namespace zrsched {

enum class Hive { kLocalMachine, kCurrentUser };

std::string HiveFilePath(Hive hive);
std::string PublishedHivePath();
std::string RegistryDirectory();

// Whether anything has the name (what it is, CheckHiveFile finds out).
bool HiveEntryExists(const std::string& path);

// Whether the calling process may change the hive file (and create its
// log beside it).
bool CallerMayWriteHive(const std::string& path);

// Makes the hive's folders and an empty file with the hive's owner and
// mode when they are missing. ERROR_SUCCESS, or ERROR_ACCESS_DENIED when
// the caller may not create or write them (or a user folder belongs to
// someone else).
LONG PrepareHiveFile(Hive hive, const std::string& path);

// ERROR_SUCCESS when the folders that lead to the hive file `path` may be
// trusted; ERROR_ACCESS_DENIED otherwise.
LONG CheckHiveFolders(Hive hive, const std::string& path);

// Opens the file without following a link and checks it: ERROR_SUCCESS,
// ERROR_FILE_NOT_FOUND or ERROR_ACCESS_DENIED. A machine hive that its
// owner finds readable by everyone (made so by an older installation) is
// closed to the owner and group on the way.
LONG CheckHiveFile(Hive hive, const std::string& path);

}  // namespace zrsched
