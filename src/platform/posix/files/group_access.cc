#include "platform/group_access.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/files/state_dir.h"

namespace zrsched {

bool RestrictToSchedulerGroup(int fd, FilePermissions mode) {
  // The mode goes first, so that the file is never open to a new group
  // with wider rights than it ends with.
  if (fchmod(fd, mode) != 0) return false;
  [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), SchedulerGroup());
  return true;
}

bool RestrictToSchedulerGroup(const std::string& path, FilePermissions mode) {
  if (chmod(path.c_str(), mode) != 0) return false;
  [[maybe_unused]] const int ignored = chown(path.c_str(), static_cast<uid_t>(-1), SchedulerGroup());
  return true;
}

}  // namespace zrsched
