#include "platform/stdio_file.h"

#include <fcntl.h>
#include <io.h>

#include "platform/group_access.h"

namespace {

[[noreturn]] void ThrowSystemError() { throw CFileException{static_cast<int>(GetLastError())}; }

}  // namespace

CStdioFile::CStdioFile(const CString& path, UINT flags, zrsched::FilePermissions permissions) {
  const bool writing = flags & modeWrite;
  const DWORD disposition = (flags & modeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
  // A link is opened as itself, never followed: the file truncated and
  // restricted must be the one named.
  HANDLE handle = CreateFileA(path.GetString(), writing ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowSystemError();
  if ((flags & modeCreate) && !zrsched::RestrictToSchedulerGroup(path.Str(), permissions)) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    throw CFileException{static_cast<int>(error)};
  }
  // Binary: WriteString writes the "\r\n" itself.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), writing ? _O_WRONLY | _O_BINARY : _O_RDONLY);
  if (fd < 0) {
    CloseHandle(handle);
    throw CFileException{EBADF};
  }
  file_ = _fdopen(fd, writing ? "wb" : "rb");
  if (!file_) {
    _close(fd);
    throw CFileException{EBADF};
  }
}
