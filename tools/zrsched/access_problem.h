#pragma once

// The library answers "failed" without saying why when it cannot open a
// file it needs. These find the cause the user can act on: a file or folder
// this account may not use, or one that is missing.

#include <optional>
#include <string>

namespace zrcli {

// The settings file under the scheduler's root directory.
std::string SettingsFilePath();

// "permission denied: PATH" or "no such folder: PATH" when this account
// cannot read and change the settings file (or create it in its folder).
std::optional<std::string> SettingsFileProblem();

// The same for the machine part of the registry, which holds the host
// settings and the service records; nothing while it does not exist yet
// (every setting then has its default).
std::optional<std::string> MachineRegistryProblem();

// The file behind the shared block that holds the queues and the shared
// identifiers.
std::string SharedBlockPath();

// The same for the shared block that holds the queues and the shared
// identifiers, in the state directory's kernel-object folder.
std::optional<std::string> SharedBlockProblem();

}  // namespace zrcli
