#pragma once

// What the Windows whole-file and random-access file calls share.

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/whole_file.h"

namespace zrsched {

// The outcome of a file call that failed, from GetLastError.
FileOutcome Failure();

// Closes the handle on every path.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  bool Close() {
    const bool closed = !valid() || CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

// Opens the file at path with access; a link is opened as itself, never
// followed.
HANDLE OpenExisting(const std::string& path, DWORD access);

FileOutcome StateOfHandle(HANDLE file, FileState* state);

// Nanoseconds since 1970 of a time counted in 100-nanosecond intervals
// since 1601.
int64_t Nanoseconds(LARGE_INTEGER file_time);

}  // namespace zrsched
