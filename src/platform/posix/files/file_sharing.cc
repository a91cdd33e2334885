#include "platform/file_sharing.h"

#include <fcntl.h>
#include <sys/file.h>

#include "platform/posix/files/descriptor.h"
#include "platform/posix/files/file_calls.h"
#include "platform/posix/files/state_open.h"

namespace zrsched {

// Openers of the compound file hold the whole-file lock while they have it.
bool FileFreeToOpenAlone(const std::string& path) {
  const Descriptor fd(OpenStateFile(path, StateOpen{O_RDONLY}));
  if (fd.get() < 0 || files::Lock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  files::Lock(fd.get(), LOCK_UN);
  return true;
}

}  // namespace zrsched
