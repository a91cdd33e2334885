/*
 * The move operations leave -1 in the source, so only one object ever closes a descriptor. Take
 * checks the descriptor against the path through one StateEntryStatus call, comparing device and
 * inode, before handing it to a session.
 */
#include "platform/posix/compound_file/sectors/kept_log.h"

#include <sys/stat.h>

#include <utility>

#include "platform/posix/files/file_calls.h"
#include "platform/posix/files/state_open.h"

namespace zrsched::cfb {

KeptLog::KeptLog(KeptLog&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), identity_(other.identity_), writable_(other.writable_) {}

KeptLog& KeptLog::operator=(KeptLog&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before the other's is taken, or it would stay open.
    Close();
    fd_ = std::exchange(other.fd_, -1);
    identity_ = other.identity_;
    writable_ = other.writable_;
  }
  return *this;
}

void KeptLog::Close() {
  // What was written through it is in the system's cache already: its
  // close has nothing to report.
  if (fd_ >= 0) files::Close(fd_);
  fd_ = -1;
}

int KeptLog::Take(const std::string& path, bool writable) {
  struct stat named;
  // A read-only descriptor serves only a session that will not write; a read-write one serves
  // either.
  const bool serves = fd_ >= 0 && (writable_ || !writable) && StateEntryStatus(path, &named) == 0 &&
                      static_cast<uint64_t>(named.st_dev) == identity_.device &&
                      static_cast<uint64_t>(named.st_ino) == identity_.inode;
  if (!serves) {
    Close();
    return -1;
  }
  // The caller now owns the descriptor; fd_ becomes -1 so the destructor does not close it.
  return std::exchange(fd_, -1);
}

}  // namespace zrsched::cfb
