/*
 * Finds why this account cannot use the scheduler's settings file, the machine registry file or
 * the shared block's file, by probing with access(), and returns the message to show, or nothing
 * when the path looks usable. The registry and block paths sit under the state directory, and the
 * settings file under the scheduler's root. Each checker handles its own early cases, then passes
 * the final path to FileProblem.
 */
#include "access_problem.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "zrsched/frame.h"

namespace zrcli {
namespace {

constexpr const char* kDefaultStateDir = "/var/lib/zrsched";
constexpr const char* kSharedBlockName = "Korrimat_Shared_Memory";

// What keeps this account from reading and writing `file`, or from
// creating it in its folder when it does not exist yet.
std::optional<std::string> FileProblem(const std::filesystem::path& file) {
  // An existing file must be both readable and writable; a missing one only needs a folder this
  // account can write in and search.
  if (access(file.c_str(), F_OK) == 0) {
    if (access(file.c_str(), R_OK | W_OK) == 0) return std::nullopt;
    return std::string(errno == EACCES ? "permission denied" : std::strerror(errno)) + ": " + file.string();
  }
  const std::filesystem::path folder = file.parent_path();
  if (access(folder.c_str(), F_OK) != 0) {
    // EACCES while reaching the folder means a folder on its path may not be searched; the message
    // names the folder's parent, /a for a file /a/b/f.
    if (errno == EACCES) return "permission denied: " + folder.parent_path().string();
    return "no such folder: " + folder.string();
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) return "permission denied: " + folder.string();
  return std::nullopt;
}

std::filesystem::path StateDir() {
  const char* state = std::getenv("ZRSCHED_STATE_DIR");
  // An empty ZRSCHED_STATE_DIR counts as unset and gives the default.
  return state != nullptr && *state != '\0' ? state : kDefaultStateDir;
}

}  // namespace

std::string SettingsFilePath() {
  // Backslashes in the root text become slashes; the root is taken to end in a separator, as
  // "Config/" follows it directly.
  std::string root = GetSchedulerRootDir().Str();
  for (char& ch : root) {
    if (ch == '\\') ch = '/';
  }
  return root + "Config/ZrSched.par";
}

std::optional<std::string> SettingsFileProblem() { return FileProblem(SettingsFilePath()); }

std::optional<std::string> MachineRegistryProblem() {
  const std::filesystem::path hive = StateDir() / "registry" / "machine.db";
  // Only a missing file (ENOENT) is excused; any other failure, such as EACCES on the way, goes on
  // to FileProblem for its message.
  if (access(hive.c_str(), F_OK) != 0 && errno == ENOENT) return std::nullopt;
  return FileProblem(hive);
}

std::string SharedBlockPath() { return (StateDir() / "kernel" / kSharedBlockName).string(); }

std::optional<std::string> SharedBlockProblem() {
  const std::filesystem::path folder = StateDir() / "kernel";
  if (access(folder.c_str(), R_OK | W_OK | X_OK) != 0 && errno == EACCES)
    return "permission denied: " + folder.string();
  return FileProblem(folder / kSharedBlockName);
}

}  // namespace zrcli
