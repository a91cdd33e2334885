#include "service_status.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace zrtools {
namespace {

std::string StatusPath() { return ServiceFolder() + "/status"; }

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

// Whatever a member planted at the name is only read, and a FIFO does not
// hold the reader: only a regular file is read.
std::optional<ServiceStatus> ReadRunningStatus() {
  const OwnedFd fd(open(StatusPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat file {};
  if (!fd.Valid() || fstat(fd.Get(), &file) != 0 || !S_ISREG(file.st_mode)) return std::nullopt;
  // A shared lock that can be had means that no service holds the file.
  const bool held = flock(fd.Get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (!held) return std::nullopt;
  return ParseStatus(ReadAll(fd.Get()));
}

// The lock goes with the descriptor; what the file says is read only while
// a service holds it.
StatusFile::StatusFile(const ServiceFolders& folders) : fd_(folders.OpenStatus()) {
  if (!LockExclusive(fd_.Get())) {
    const bool taken = errno == EWOULDBLOCK;
    throw std::runtime_error(taken ? "another zrschedd runs on " + ServiceFolder()
                                   : StatusPath() + ": " + std::strerror(errno));
  }
}

bool StatusFile::Write(const ServiceStatus& status) {
  const std::string text = StatusText(status);
  // The new text first, then the cut of what a longer text before left.
  return pwrite(fd_.Get(), text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
         ftruncate(fd_.Get(), static_cast<off_t>(text.size())) == 0;
}

}  // namespace zrtools
