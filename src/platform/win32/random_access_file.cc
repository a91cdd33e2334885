/*
 * Wraps a Windows file handle, held as an integer with -1 meaning closed, for reads and writes at
 * stated offsets, resizing, syncing and state queries. Opening closes any file already held, and a
 * FileHandle guard closes the new handle on every early return. Reads and writes go in chunks of
 * at most 1 MiB, each positioned by its own OVERLAPPED offset.
 */
#include "platform/random_access_file.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/file_support.h"

namespace zrsched {
namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Splits a 64-bit offset into the halves OVERLAPPED takes: offset 0x100000010 gives Offset 0x10
// and OffsetHigh 1.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

FileOutcome Outcome(bool done) { return done ? FileOutcome::kDone : FileOutcome::kFailed; }

// A handle whose attributes cannot be read counts as a link too, so a file of unknown kind is
// refused.
bool IsLink(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  return !GetFileInformationByHandle(file, &information) ||
         (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

RandomAccessFile::~RandomAccessFile() { Close(); }

FileOutcome RandomAccessFile::OpenExisting(const std::string& path, Access access) {
  Close();
  const DWORD rights = access == Access::kReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  FileHandle file(zrsched::OpenExisting(path, rights));
  if (!file.valid()) return Failure();
  // A link is opened as itself and is never written through.
  if (IsLink(file.get())) return FileOutcome::kNotPermitted;
  // The handle leaves the guard only after the link check, so a refused handle is closed.
  handle_ = reinterpret_cast<intptr_t>(file.Release());
  return FileOutcome::kDone;
}

FileOutcome RandomAccessFile::CreateNew(const std::string& path, FilePermissions permissions) {
  Close();
  FileHandle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return Failure();
  handle_ = reinterpret_cast<intptr_t>(file.Release());
  // The handle is kept even when restricting access fails, so the caller gets kFailed with the new
  // file open and on disk.
  return Outcome(RestrictToSchedulerGroup(path, permissions));
}

FileOutcome RandomAccessFile::ReadAt(uint64_t offset, size_t size, std::string* bytes) const {
  bytes->resize(size);
  size_t done = 0;
  while (done < size) {
    OVERLAPPED at = At(offset + done);
    // At most 1 MiB per call keeps the count within a DWORD; 3 MiB and 5 bytes take four reads.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1 << 20));
    DWORD got = 0;
    if (!ReadFile(AsHandle(handle_), bytes->data() + done, chunk, &got, &at)) {
      // A read at or past the end may report ERROR_HANDLE_EOF; it counts as reading nothing, which
      // ends the loop, and the bytes are cut to what was read.
      if (GetLastError() != ERROR_HANDLE_EOF) return FileOutcome::kFailed;
      got = 0;
    }
    if (got == 0) break;
    done += got;
  }
  bytes->resize(done);
  return FileOutcome::kDone;
}

FileOutcome RandomAccessFile::WriteAt(uint64_t offset, std::string_view bytes) const {
  for (size_t done = 0; done < bytes.size();) {
    OVERLAPPED at = At(offset + done);
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    DWORD written = 0;
    if (!WriteFile(AsHandle(handle_), bytes.data() + done, chunk, &written, &at)) return FileOutcome::kFailed;
    // A write that moves nothing would repeat forever, so it is reported as a full disk.
    if (written == 0) {
      SetLastError(ERROR_DISK_FULL);
      return FileOutcome::kFailed;
    }
    done += written;
  }
  return FileOutcome::kDone;
}

FileOutcome RandomAccessFile::SetSize(uint64_t size) const {
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return Outcome(SetFileInformationByHandle(AsHandle(handle_), FileEndOfFileInfo, &end, sizeof end));
}

// The file system logs a new name with the file's metadata, which the flush
// commits.
FileOutcome RandomAccessFile::SyncData() const { return Outcome(FlushFileBuffers(AsHandle(handle_))); }

FileOutcome RandomAccessFile::State(FileState* state) const { return StateOfHandle(AsHandle(handle_), state); }

FileOutcome RandomAccessFile::Close() {
  // A handle of -1 means nothing is open, so closing a second time reports kDone.
  if (handle_ == -1) return FileOutcome::kDone;
  const HANDLE file = AsHandle(handle_);
  handle_ = -1;
  return Outcome(CloseHandle(file));
}

// Failure maps GetLastError, so there is no file with that name gives kMissing.
FileOutcome RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) ? FileOutcome::kDone : Failure(); }

}  // namespace zrsched
