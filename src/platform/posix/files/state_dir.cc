#include "platform/posix/files/state_dir.h"

#include "platform/environment_setting.h"
#include "platform/fork_safe_mutex.h"

#include <grp.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <utility>

namespace zrsched {
namespace {

bool LookUpGroup(const char* name, gid_t* gid) {
  if (!name || !*name) return false;
  struct group entry;
  struct group* found = nullptr;
  char buffer[4096];
  if (getgrnam_r(name, &entry, buffer, sizeof buffer, &found) != 0 || !found) return false;
  *gid = found->gr_gid;
  return true;
}

}  // namespace

std::string StateDirectory() {
  const char* dir = EnvironmentSetting("ZRSCHED_STATE_DIR");
  return dir ? dir : "/var/lib/zrsched";
}

gid_t SchedulerGroup() {
  // Looking a group up can ask other services (NSS), so the answer is kept
  // for the process, per value of the setting.
  static ForkSafeMutex mutex{ForkLockLevel::kLeaf};
  static std::optional<std::pair<std::string, gid_t>> known;
  const char* setting = EnvironmentSetting("ZRSCHED_GROUP");
  const std::string name = setting ? setting : "";
  std::lock_guard<ForkSafeMutex> lock(mutex);
  if (known && known->first == name) return known->second;
  gid_t gid;
  if (!LookUpGroup(name.c_str(), &gid) && !LookUpGroup("zrsched", &gid)) gid = getgid();
  known.emplace(name, gid);
  return gid;
}

}  // namespace zrsched
