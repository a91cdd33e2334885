#pragma once

// Opening a compound file share-exclusively: the file is opened and its
// exclusive lock taken without waiting. The lock belongs to the open file
// description (flock), so it excludes other processes and other opens in
// this process alike. An open whose path was replaced or removed between
// the open and the lock starts again, so the lock always covers the file
// that the path names.

#include <string>

#include "platform/posix/compound_file/sectors/file_status.h"
#include "platform/structured_storage.h"

namespace zrsched::cfb {

class LockedFile {
 public:
  LockedFile() = default;
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Opens an existing file (create false) or opens or makes one (create
  // true: a new file is readable by owner and group only). The descriptor
  // is read-write whenever the caller may write the file, even for a
  // reader, so that an interrupted session can be rolled back. Results:
  // S_OK, STG_E_FILENOTFOUND, STG_E_PATHNOTFOUND, STG_E_ACCESSDENIED,
  // STG_E_SHAREVIOLATION, STG_E_TOOMANYOPENFILES.
  HRESULT Open(const std::string& path, bool writable, bool create);

  // Releases the lock and the descriptor.
  void Close();

  int fd() const { return fd_; }
  bool writable() const { return writable_; }
  // The file's status as read under the lock, or at the last Refresh.
  const FileStatus& status() const { return status_; }
  // Reads the status again, after this session changed the file, or takes
  // it as read by whoever changed it last.
  void Refresh() { status_ = StatusOf(fd_); }
  void Refresh(const FileStatus& status) { status_ = status; }

 private:
  HRESULT TryOpen(const std::string& path, bool writable, bool create);
  bool StillNamedBy(const std::string& path) const;

  int fd_ = -1;
  bool writable_ = false;
  FileStatus status_;
};

}  // namespace zrsched::cfb
