#pragma once

// Which folder of registry/users holds the effective user's hive. Every
// account may add to users/ (it is sticky), so another account can take a
// user's name "<uid>" before that user first writes a hive, and the user
// could never remove it. Such a name is passed over: the user's folder is
// then the lowest "<uid>.<n>" (n from 1) that the user owns, or, when there
// is none yet, the lowest that nobody has taken. Processes of one user
// settle on the same folder, since they all pick the lowest they own.

#include <string>

namespace zrsched {

// The name, within users_directory, of the effective user's hive folder
// (which may not exist yet).
std::string UserFolderName(const std::string& users_directory);

}  // namespace zrsched
