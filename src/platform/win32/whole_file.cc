/*
 * Replaces, renames, inspects and scans files through the system's file calls. ReplaceWholeFile
 * writes a restricted, flushed replacement beside path and moves it over path with write-through,
 * so path holds either all the old bytes or all the new; on failure the replacement is removed.
 */
#include "platform/whole_file.h"

#include <windows.h>

#include <vector>

#include "platform/win32/file_support.h"

namespace zrsched {
namespace {

bool WriteAll(HANDLE file, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    // Writes at most 1 MiB per call so the count always fits a DWORD; 2.5 MiB goes as 1, 1 and 0.5
    // MiB.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return false;
    // A write that succeeds yet moves no bytes would loop forever, so it is reported as a full
    // disk.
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
  // CREATE_NEW with no sharing fails if another writer made the name again after the delete,
  // rather than writing into that writer's file.
  FileHandle file(CreateFileA(replacement.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
  // The group restriction comes before any byte is written, and the flush comes before the
  // caller's move, so the name never points at unflushed data.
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
  if (!file.valid()) return Failure();
  return StateOfHandle(file.get(), state);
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
    // End of file reads zero bytes, and a callback answering false also ends the scan as done; a
    // block_size of zero ends at once without calling consume.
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
  // The error of the failed step is restored after the delete, so Failure reports that error and
  // not the cleanup's.
  const DWORD error = GetLastError();
  DeleteFileA(replacement.c_str());
  SetLastError(error);
  return Failure() == FileOutcome::kNotPermitted ? FileOutcome::kNotPermitted : FileOutcome::kFailed;
}

}  // namespace zrsched
