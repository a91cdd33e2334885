#include "platform/group_access.h"

#include <fcntl.h>

#include "platform/posix/files/descriptor.h"
#include "platform/posix/files/state_dir.h"
#include "platform/posix/files/state_open.h"

namespace zrsched {

bool RestrictToSchedulerGroup(int fd, FilePermissions mode) { return GiveGroupAndMode(fd, mode, SchedulerGroup()); }

bool RestrictToSchedulerGroup(const std::string& path, FilePermissions mode) {
  // Changed through a descriptor on the checked file: a name that leads
  // elsewhere by now is refused, never followed.
  const Descriptor fd(OpenStateFile(path, StateOpen{O_RDONLY}));
  return fd.get() >= 0 && RestrictToSchedulerGroup(fd.get(), mode);
}

}  // namespace zrsched
