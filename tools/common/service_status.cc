#include "service_status.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace zrtools {
namespace {

constexpr const char* kDefaultStateDir = "/var/lib/zrsched";

std::string StatusPath() { return ServiceFolder() + "/status"; }

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string StatusText(const ServiceStatus& status) {
  std::ostringstream text;
  text << "pid " << status.pid << "\nstarted " << status.started << "\nnext_task " << status.next_task << "\nnext_due "
       << status.next_due << "\n";
  return text.str();
}

ServiceStatus ParseStatus(const std::string& text) {
  ServiceStatus status;
  std::istringstream lines(text);
  std::string key;
  int64_t value = 0;
  while (lines >> key >> value) {
    if (key == "pid") status.pid = value;
    if (key == "started") status.started = value;
    if (key == "next_task") status.next_task = static_cast<uint32_t>(value);
    if (key == "next_due") status.next_due = value;
  }
  return status;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[256];
  ssize_t got = 0;
  while ((got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0) text.append(buffer, got);
  return text;
}

// A reader holds its shared lock only while it looks (ReadRunningStatus), a
// running service holds the lock for as long as it runs: a lock still taken
// after a while is a service's. On failure errno tells why.
bool LockExclusive(int fd) {
  constexpr int kTries = 20;
  constexpr useconds_t kPauseUs = 10000;
  for (int tried = 1;; ++tried) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK || tried == kTries) return false;
    usleep(kPauseUs);
  }
}

}  // namespace

std::string ServiceFolder() {
  const char* state = std::getenv("ZRSCHED_STATE_DIR");
  return std::string(state != nullptr && *state != '\0' ? state : kDefaultStateDir) + "/zrschedd";
}

std::optional<ServiceStatus> ReadRunningStatus() {
  const int fd = open(StatusPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  // A shared lock that can be had means that no service holds the file.
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  std::optional<ServiceStatus> status;
  if (held) status = ParseStatus(ReadAll(fd));
  close(fd);
  return status;
}

StatusFile::StatusFile() {
  const std::string folder = ServiceFolder();
  if (mkdir(folder.c_str(), 02770) != 0 && errno != EEXIST) throw std::runtime_error(SystemError(folder));
  fd_ = open(StatusPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0664);
  if (fd_ < 0) throw std::runtime_error(SystemError(StatusPath()));
  if (!LockExclusive(fd_)) {
    const bool taken = errno == EWOULDBLOCK;
    const std::string reason = taken ? "another zrschedd runs on " + folder : SystemError(StatusPath());
    close(fd_);
    throw std::runtime_error(reason);
  }
}

// The lock goes with the descriptor; what the file says is read only while
// a service holds it.
StatusFile::~StatusFile() { close(fd_); }

bool StatusFile::Write(const ServiceStatus& status) {
  const std::string text = StatusText(status);
  // The new text first, then the cut of what a longer text before left.
  return pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
         ftruncate(fd_, static_cast<off_t>(text.size())) == 0;
}

}  // namespace zrtools
