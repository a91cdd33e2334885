/*
 * Formats log messages and sends them to the local syslog socket. SyslogMessage builds
 * "<priority>timestamp ident[pid]: text", and SendToSyslog sends it as one datagram over a Unix
 * socket opened for that send alone. The socket path comes from the ZRSCHED_SYSLOG_SOCKET setting,
 * or "/dev/log" when it is unset or empty.
 */
#include "platform/posix/system/syslog_sender.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/environment_setting.h"
#include "platform/posix/system/posix_error.h"
#include "platform/win_errors.h"

namespace zrsched {
namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Mmm dd hh:mm:ss" with the day padded by a space, whatever the locale.
std::string Timestamp() {
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char text[32];
  // The fifth of March at 09:07:03 becomes "Mar  5 09:07:03".
  std::snprintf(text, sizeof text, "%s %2d %02d:%02d:%02d", kMonths[local.tm_mon], local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec);
  return text;
}

class Socket {
 public:
  // A failed socket() leaves a negative descriptor, which SendToSyslog checks before using it.
  Socket() : fd_(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string SyslogSocketPath() {
  const char* path = EnvironmentSetting("ZRSCHED_SYSLOG_SOCKET");
  return path ? path : "/dev/log";
}

std::string SyslogMessage(int priority, std::string_view ident, std::string_view text) {
  std::string message = "<" + std::to_string(priority) + ">" + Timestamp() + " ";
  message.append(ident).append("[").append(std::to_string(getpid())).append("]: ").append(text);
  return message;
}

DWORD SendToSyslog(const std::string& socket_path, std::string_view message) {
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The path must fit in sun_path together with its NUL, so a path as long as sun_path is refused.
  if (socket_path.size() >= sizeof address.sun_path) return ERROR_INVALID_PARAMETER;
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  Socket sender;
  if (sender.fd() < 0) return ErrorFromErrno(errno);
  // MSG_DONTWAIT makes a full receive queue fail at once instead of blocking, and MSG_NOSIGNAL
  // turns a broken connection into an error rather than SIGPIPE.
  const ssize_t sent = sendto(sender.fd(), message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                              reinterpret_cast<const struct sockaddr*>(&address), sizeof address);
  // A failed send is translated with ErrorFromErrno; nothing is retried.
  return sent < 0 ? ErrorFromErrno(errno) : ERROR_SUCCESS;
}

}  // namespace zrsched
