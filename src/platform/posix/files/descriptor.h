#pragma once

// A file descriptor that is closed when it goes out of scope, unless
// handed over.

#include <utility>

#include "platform/posix/files/file_calls.h"

namespace zrsched {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) files::Close(fd_);
  }

  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  // Closes it, answering whether everything written reached the file.
  bool Close() { return files::Close(Release()) == 0; }

 private:
  int fd_;
};

}  // namespace zrsched
