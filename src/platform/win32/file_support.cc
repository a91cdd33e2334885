#include "platform/win32/file_support.h"

namespace zrsched {
namespace {

// 100-nanosecond intervals from 1601 to 1970.
constexpr int64_t kUnixEpochInFileTime = 116444736000000000;

}  // namespace

int64_t Nanoseconds(LARGE_INTEGER file_time) { return (file_time.QuadPart - kUnixEpochInFileTime) * 100; }

FileOutcome Failure() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return FileOutcome::kMissing;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return FileOutcome::kNotPermitted;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return FileOutcome::kNameTaken;
    default:
      return FileOutcome::kFailed;
  }
}

HANDLE OpenExisting(const std::string& path, DWORD access) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FileOutcome StateOfHandle(HANDLE file, FileState* state) {
  BY_HANDLE_FILE_INFORMATION identity;
  FILE_BASIC_INFO times;
  if (!GetFileInformationByHandle(file, &identity) ||
      !GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times)) {
    return FileOutcome::kFailed;
  }
  // No birth time is told: a file made under a name that another file left
  // moments before is given that file's creation time (tunnelling), so the
  // creation time cannot tell the two apart.
  *state = FileState{identity.dwVolumeSerialNumber,
                     (uint64_t{identity.nFileIndexHigh} << 32) | identity.nFileIndexLow,
                     (uint64_t{identity.nFileSizeHigh} << 32) | identity.nFileSizeLow, Nanoseconds(times.LastWriteTime),
                     Nanoseconds(times.ChangeTime), 0};
  return FileOutcome::kDone;
}

}  // namespace zrsched
