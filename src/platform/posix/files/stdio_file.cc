#include "platform/stdio_file.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "platform/path_separators.h"
#include "platform/posix/files/descriptor.h"
#include "platform/posix/files/state_dir.h"
#include "platform/posix/files/state_open.h"

namespace {

[[noreturn]] void ThrowFileError() { throw CFileException{errno}; }

zrsched::StateOpen HowToOpen(UINT flags, zrsched::FilePermissions permissions) {
  const int access = (flags & CStdioFile::modeWrite) ? O_WRONLY : O_RDONLY;
  if (!(flags & CStdioFile::modeCreate)) return {access};
  return {access, zrsched::Creation::kNew, permissions, zrsched::SchedulerGroup()};
}

}  // namespace

CStdioFile::CStdioFile(const CString& path, UINT flags, zrsched::FilePermissions permissions) {
  const std::string host_path = zrsched::ToHostPath(path);
  // An older file of that name is replaced by a new one, never reused: it
  // may be open elsewhere since it had wider rights, or be a link (the
  // link is removed, not what it leads to).
  const zrsched::StateLocation at(host_path);
  if ((flags & modeCreate) && zrsched::RemoveStateFile(at) != 0 && errno != ENOENT) ThrowFileError();
  zrsched::Descriptor fd(zrsched::OpenStateFile(at, HowToOpen(flags, permissions)));
  if (fd.get() < 0) ThrowFileError();
  file_ = fdopen(fd.get(), (flags & modeWrite) ? "w" : "r");
  if (!file_) ThrowFileError();
  fd.Release();
}
