#include "service_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <utility>

namespace zrtools {
namespace {

constexpr const char* kDefaultStateDir = "/var/lib/zrsched";
constexpr mode_t kFolderMode = 02750;
constexpr mode_t kFileMode = 0640;
// How many times an entry is set aside before the service gives up: a
// member who plants it again each time is racing the service.
constexpr int kSetAsideTries = 3;
// How many "<name>.taken-<time>-<n>" names are tried when the first is taken.
constexpr int kAsideNames = 100;

enum class Kind { kFolder, kFile };

// What opening an entry came to: a descriptor of the service's own entry,
// or why the entry is not the service's, or the errno of another failure.
struct Opened {
  OwnedFd fd;
  std::string foreign;
  int error = 0;
};

std::string PathOf(const std::string& folder, const std::string& name) { return folder + "/" + name; }

std::string TypeName(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFLNK:
      return "a symbolic link";
    case S_IFDIR:
      return "a folder";
    case S_IFREG:
      return "a file";
    case S_IFIFO:
      return "a FIFO";
    case S_IFSOCK:
      return "a socket";
    default:
      return "a device";
  }
}

// Why the kernel refused to open name, when it refused for what the entry
// is (a link, a folder where a file was asked, ...); "" for another failure.
std::string ForeignByError(int parent, const std::string& name, int error) {
  if (error != ELOOP && error != ENOTDIR && error != EISDIR && error != ENXIO) return "";
  struct stat status {};
  return fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ? TypeName(status.st_mode)
                                                                          : std::strerror(error);
}

// Why an opened entry is not the service's own, or "".
std::string ForeignByStatus(const struct stat& status, Kind kind) {
  const mode_t wanted = kind == Kind::kFolder ? S_IFDIR : S_IFREG;
  if ((status.st_mode & S_IFMT) != wanted) return TypeName(status.st_mode);
  if (status.st_uid != geteuid()) return "owned by uid " + std::to_string(status.st_uid);
  if (kind == Kind::kFile && status.st_nlink != 1) return "a file with other links";
  return "";
}

int OpenFlags(Kind kind, int access) {
  const int common = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  return kind == Kind::kFolder ? common | O_RDONLY | O_DIRECTORY : common | access | O_CREAT;
}

// Gives the service's own entry the mode it keeps, narrowing what an older
// service left open to the group. A file is opened non-blocking only so
// that a FIFO cannot hold the open: the flag is cleared again, since the
// task inherits the descriptor as its output.
bool Settle(int fd, Kind kind) {
  if (fchmod(fd, kind == Kind::kFolder ? kFolderMode : kFileMode) != 0) return false;
  if (kind == Kind::kFolder) return true;
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

Opened OpenEntry(int parent, const std::string& name, Kind kind, int access) {
  const int flags = OpenFlags(kind, access);
  int fd = openat(parent, name.c_str(), flags, kFileMode);
  if (fd < 0 && errno == ENOENT && kind == Kind::kFolder) {
    if (mkdirat(parent, name.c_str(), kFolderMode) == 0 || errno == EEXIST) fd = openat(parent, name.c_str(), flags);
  }
  Opened opened;
  if (fd < 0) {
    opened.error = errno;
    opened.foreign = ForeignByError(parent, name, errno);
    return opened;
  }
  opened.fd = OwnedFd(fd);
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    opened.error = errno;
  } else {
    opened.foreign = ForeignByStatus(status, kind);
    if (opened.foreign.empty() && !Settle(fd, kind)) opened.error = errno;
  }
  if (!opened.foreign.empty() || opened.error != 0) opened.fd.Reset();
  return opened;
}

// Renames name to a free "<name>.taken-<time>" in the same folder; a
// rename moves the entry itself, never what a link leads to.
std::string SetAside(int parent, const std::string& name, const std::string& path) {
  const std::string base = name + ".taken-" + std::to_string(time(nullptr));
  for (int n = 0; n < kAsideNames; ++n) {
    const std::string aside = n == 0 ? base : base + "-" + std::to_string(n);
    if (renameat2(parent, name.c_str(), parent, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno != EEXIST) break;
  }
  throw std::runtime_error(path + " could not be set aside: " + std::strerror(errno));
}

// Opens the service's own entry name in parent, setting aside what holds
// the name when it is not the service's own.
OwnedFd OpenOwn(int parent, const std::string& parent_path, const std::string& name, Kind kind, int access,
                const SetAsideReport& report) {
  const std::string path = PathOf(parent_path, name);
  for (int tried = 0; tried < kSetAsideTries; ++tried) {
    Opened opened = OpenEntry(parent, name, kind, access);
    if (opened.fd.Valid()) return std::move(opened.fd);
    if (opened.foreign.empty()) throw std::runtime_error(path + ": " + std::strerror(opened.error));
    const std::string aside = SetAside(parent, name, path);
    report(path + " was not the service's own (" + opened.foreign + "): set aside as " + aside);
  }
  throw std::runtime_error(path + ": planted again each time it was set aside");
}

}  // namespace

std::string StateFolder() {
  const char* state = std::getenv("ZRSCHED_STATE_DIR");
  return state != nullptr && *state != '\0' ? state : kDefaultStateDir;
}

std::string ServiceFolder() { return PathOf(StateFolder(), "zrschedd"); }

ServiceFolders::ServiceFolders(SetAsideReport report) : report_(std::move(report)) {
  const std::string state = StateFolder();
  const OwnedFd state_fd(open(state.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!state_fd.Valid()) throw std::runtime_error(state + ": " + std::strerror(errno));
  service_ = OpenOwn(state_fd.Get(), state, "zrschedd", Kind::kFolder, 0, report_);
  logs_ = OpenOwn(service_.Get(), ServiceFolder(), "logs", Kind::kFolder, 0, report_);
}

OwnedFd ServiceFolders::OpenStatus() const {
  return OpenOwn(service_.Get(), ServiceFolder(), "status", Kind::kFile, O_RDWR, report_);
}

OwnedFd ServiceFolders::OpenLog(const std::string& name, std::string& error) const {
  Opened opened = OpenEntry(logs_.Get(), name, Kind::kFile, O_WRONLY | O_APPEND);
  if (!opened.fd.Valid()) {
    const std::string why = opened.foreign.empty() ? std::strerror(opened.error) : opened.foreign + ", refused";
    error = "log file " + PathOf(ServiceFolder() + "/logs", name) + ": " + why;
  }
  return std::move(opened.fd);
}

}  // namespace zrtools
