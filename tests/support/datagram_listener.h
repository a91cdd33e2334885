#pragma once

// A Unix datagram socket bound at a path, standing in for the system log's
// socket in tests.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

class DatagramListener {
 public:
  explicit DatagramListener(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<struct sockaddr*>(&address), sizeof address) == 0;
  }
  ~DatagramListener() {
    if (fd_ >= 0) close(fd_);
    unlink(path_.c_str());
  }
  DatagramListener(const DatagramListener&) = delete;
  DatagramListener& operator=(const DatagramListener&) = delete;

  bool bound() const { return bound_; }
  int fd() const { return fd_; }

  // The next datagram, or nothing when none comes within timeout_ms.
  std::optional<std::string> Receive(int timeout_ms) {
    struct pollfd waiting = {fd_, POLLIN, 0};
    if (poll(&waiting, 1, timeout_ms) != 1) return std::nullopt;
    char buffer[65536];
    const ssize_t size = recv(fd_, buffer, sizeof buffer, 0);
    if (size < 0) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(size));
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
};
