#pragma once

// A file's log left open by a process between its sessions on the file.
// The next session reads the log through it while the log's path still
// names the file it is open on: one look at the path instead of an open
// and a close.

#include <cstdint>
#include <string>

namespace zrsched::cfb {

// Which file a descriptor is open on.
struct FileIdentity {
  uint64_t device = 0, inode = 0;
};

class KeptLog {
 public:
  KeptLog() = default;
  // Takes over fd, open on the file of that identity, read-write or not.
  KeptLog(int fd, const FileIdentity& identity, bool writable)
      : fd_(fd), identity_(identity), writable_(writable) {}
  ~KeptLog() { Close(); }
  KeptLog(KeptLog&& other) noexcept;
  KeptLog& operator=(KeptLog&& other) noexcept;

  // Hands the descriptor over when it can serve a session (one that may
  // write needs a read-write descriptor) and path still names its file;
  // else closes it and gives -1.
  int Take(const std::string& path, bool writable);
  const FileIdentity& identity() const { return identity_; }
  bool writable() const { return writable_; }

 private:
  void Close();

  int fd_ = -1;
  FileIdentity identity_;
  bool writable_ = false;
};

}  // namespace zrsched::cfb
