/*
 * Maps errno values to Windows result codes, grouping permission, resource, missing-path and
 * name-length failures; any other value becomes ERROR_INVALID_PARAMETER.
 */
#include "platform/posix/system/posix_error.h"

#include <cerrno>

#include "platform/kernel_objects.h"

namespace zrsched {

DWORD ErrorFromErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    // Running out of disk space, quota or file descriptors is reported as lack of memory.
    case ENOMEM:
    case ENOSPC:
    case EMFILE:
    case ENFILE:
    case EDQUOT:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

}  // namespace zrsched
