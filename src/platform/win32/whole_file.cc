#include "platform/whole_file.h"

#include <windows.h>

#include <vector>

namespace zrsched {
namespace {

// 100-nanosecond intervals from 1601 to 1970.
constexpr int64_t kUnixEpochInFileTime = 116444736000000000;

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

// Closes the handle on every path.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  bool Close() {
    const bool closed = !valid() || CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

// A link is opened as itself, never followed.
HANDLE OpenExisting(const std::string& path, DWORD access) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    done += written;
  }
  return true;
}

// Writes the replacement of path, durable, under its fixed name.
bool WriteReplacement(const std::string& replacement, std::string_view bytes, FilePermissions permissions) {
  // A replacement left by an interrupted writer may belong to another
  // account: it is removed, never reused.
  if (!DeleteFileA(replacement.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  FileHandle file(CreateFileA(replacement.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
  return file.valid() && RestrictToSchedulerGroup(replacement, permissions) && WriteAll(file.get(), bytes) &&
         FlushFileBuffers(file.get()) && file.Close();
}

}  // namespace

FileOutcome RenameWithoutReplacing(const std::string& path, const std::string& target) {
  return MoveFileExA(path.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) ? FileOutcome::kDone : Failure();
}

int64_t FileClockNow() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  LARGE_INTEGER time;
  time.LowPart = now.dwLowDateTime;
  time.HighPart = static_cast<LONG>(now.dwHighDateTime);
  return Nanoseconds(time);
}

FileOutcome StateOfFile(const std::string& path, FileState* state) {
  const FileHandle file(OpenExisting(path, FILE_READ_ATTRIBUTES));
  BY_HANDLE_FILE_INFORMATION identity;
  FILE_BASIC_INFO times;
  if (!file.valid()) return Failure();
  if (!GetFileInformationByHandle(file.get(), &identity) ||
      !GetFileInformationByHandleEx(file.get(), FileBasicInfo, &times, sizeof times)) {
    return FileOutcome::kFailed;
  }
  *state = FileState{identity.dwVolumeSerialNumber,
                     (uint64_t{identity.nFileIndexHigh} << 32) | identity.nFileIndexLow,
                     (uint64_t{identity.nFileSizeHigh} << 32) | identity.nFileSizeLow, Nanoseconds(times.LastWriteTime),
                     Nanoseconds(times.ChangeTime)};
  return FileOutcome::kDone;
}

FileOutcome ScanFile(const std::string& path, size_t block_size,
                     const std::function<bool(std::string_view block)>& consume) {
  const FileHandle file(OpenExisting(path, GENERIC_READ));
  if (!file.valid()) return Failure();
  std::vector<char> block(block_size);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr)) {
      return FileOutcome::kFailed;
    }
    if (got == 0 || !consume(std::string_view(block.data(), got))) return FileOutcome::kDone;
  }
}

// MoveFileEx with write-through returns once the new name is on disk.
FileOutcome ReplaceWholeFile(const std::string& path, std::string_view bytes, FilePermissions permissions) {
  const std::string replacement = ReplacementPath(path);
  if (WriteReplacement(replacement, bytes, permissions) &&
      MoveFileExA(replacement.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return FileOutcome::kDone;
  }
  const DWORD error = GetLastError();
  DeleteFileA(replacement.c_str());
  SetLastError(error);
  return Failure() == FileOutcome::kNotPermitted ? FileOutcome::kNotPermitted : FileOutcome::kFailed;
}

}  // namespace zrsched
