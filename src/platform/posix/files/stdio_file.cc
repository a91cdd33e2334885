#include "platform/stdio_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/group_access.h"
#include "platform/path_separators.h"

namespace {

[[noreturn]] void ThrowFileError() { throw CFileException{errno}; }

int OpenFlags(UINT flags) {
  int open_flags = (flags & CStdioFile::modeWrite) ? O_WRONLY : O_RDONLY;
  if (flags & CStdioFile::modeCreate) open_flags |= O_CREAT | O_TRUNC;
  // Never through a link: the file truncated and given the scheduler's
  // group must be the one named.
  return open_flags | O_NOFOLLOW | O_CLOEXEC;
}

}  // namespace

CStdioFile::CStdioFile(const CString& path, UINT flags, zrsched::FilePermissions permissions) {
  const int fd = open(zrsched::ToHostPath(path).c_str(), OpenFlags(flags), permissions);
  if (fd < 0) ThrowFileError();
  // An older file of that name keeps its own mode through O_TRUNC.
  if ((flags & modeCreate) && !zrsched::RestrictToSchedulerGroup(fd, permissions)) {
    const int error = errno;
    close(fd);
    throw CFileException{error};
  }
  file_ = fdopen(fd, (flags & modeWrite) ? "w" : "r");
  if (!file_) {
    const int error = errno;
    close(fd);
    throw CFileException{error};
  }
}
