#include "platform/posix/files/state_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/posix/files/state_checks.h"

namespace zrsched {
namespace {

// As many links as the system itself follows in one path.
constexpr int kMostLinks = 40;
// A name on the way is opened as itself: a link is looked at, not followed.
constexpr int kStepFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// A folder or link opened on the way, closed when it goes out of scope.
class PathHandle {
 public:
  explicit PathHandle(int fd) : fd_(fd) {}
  PathHandle(PathHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  PathHandle& operator=(PathHandle&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  PathHandle(const PathHandle&) = delete;
  PathHandle& operator=(const PathHandle&) = delete;
  ~PathHandle() {
    if (fd_ >= 0) close(fd_);
  }

  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool IsRootOrCaller(uid_t account) { return account == 0 || account == geteuid(); }

// The names of path in order, without the empty ones and ".".
std::deque<std::string> NamesOf(std::string_view path) {
  std::deque<std::string> names;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    if (!name.empty() && name != ".") names.emplace_back(name);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return names;
}

// The name a caller acts on: the last one, unless the path names a folder
// by "/", "." or "..", which is then walked into and acted on as ".".
std::string LastNameOf(const std::string& path, std::deque<std::string>* names) {
  const bool names_a_folder = names->empty() || path.ends_with('/') || path.ends_with("/.") || path == "." ||
                              names->back() == "..";
  if (names_a_folder) return ".";
  std::string last = std::move(names->back());
  names->pop_back();
  return last;
}

// The folders walked through, the innermost last, so that ".." goes back
// to the folder the walk came from, never to where a folder moved since
// has been taken.
class Walk {
 public:
  Walk(const std::string& path, MissingFolders missing) : path_(path), missing_(missing) {}

  // The innermost folder once every name is walked, or -1 with errno set.
  int Through(std::deque<std::string> names) {
    names_ = std::move(names);
    if (!Start(path_.starts_with('/'))) return -1;
    while (!names_.empty()) {
      std::string name = std::move(names_.front());
      names_.pop_front();
      if (!Step(name)) return -1;
    }
    return folders_.back().Release();
  }

 private:
  bool Start(bool from_root) {
    folders_.clear();
    folders_.emplace_back(open(from_root ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folders_.back().get() >= 0;
  }

  bool Step(const std::string& name) {
    if (name == "..") return Up();
    PathHandle entry(OpenEntry(name));
    struct stat status;
    if (entry.get() < 0 || fstat(entry.get(), &status) != 0) return false;
    if (S_ISDIR(status.st_mode)) {
      folders_.push_back(std::move(entry));
      return true;
    }
    if (!S_ISLNK(status.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
    return Follow(entry.get(), status, name);
  }

  int OpenEntry(const std::string& name) const {
    const int folder = folders_.back().get();
    const int entry = openat(folder, name.c_str(), kStepFlags);
    if (entry >= 0 || errno != ENOENT || missing_ != MissingFolders::kMake) return entry;
    // Made by another process meanwhile is as good as made here.
    if (mkdirat(folder, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    return openat(folder, name.c_str(), kStepFlags);
  }

  bool Up() {
    if (folders_.size() > 1) {
      folders_.pop_back();
      return true;
    }
    // Above where the walk started ("/" is its own parent).
    PathHandle parent(openat(folders_.back().get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0) return false;
    folders_.back() = std::move(parent);
    return true;
  }

  // Puts the names the link holds before the names still to walk.
  bool Follow(int link, const struct stat& link_status, const std::string& name) {
    if (++links_ > kMostLinks) {
      errno = ELOOP;
      return false;
    }
    struct stat folder;
    if (fstat(folders_.back().get(), &folder) != 0) return false;
    if (!MayFollowLinkIn(folder, link_status)) {
      ReportStateRefusal(path_, "the link " + name + " on the way is in a folder others may change");
      errno = EPERM;
      return false;
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlinkat(link, "", target.data(), target.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) == target.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    target.resize(static_cast<size_t>(length));
    std::deque<std::string> names = NamesOf(target);
    names_.insert(names_.begin(), names.begin(), names.end());
    return !target.starts_with('/') || Start(true);
  }

  const std::string& path_;
  const MissingFolders missing_;
  std::vector<PathHandle> folders_;
  std::deque<std::string> names_;
  int links_ = 0;
};

}  // namespace

bool MayFollowLinkIn(const struct stat& folder, const struct stat& link) {
  // Whoever owns a folder may change its entries whatever its mode.
  if (!IsRootOrCaller(folder.st_uid)) return false;
  if (!(folder.st_mode & (S_IWGRP | S_IWOTH))) return true;
  // In a sticky folder only a link's owner (or the folder's, or root) may
  // remove or rename it.
  return (folder.st_mode & S_ISVTX) && IsRootOrCaller(link.st_uid);
}

StateLocation::StateLocation(const std::string& path, MissingFolders missing) : path_(path) {
  if (path.empty()) {
    error_ = ENOENT;
    return;
  }
  std::deque<std::string> names = NamesOf(path);
  name_ = LastNameOf(path, &names);
  folder_ = Walk(path_, missing).Through(std::move(names));
  if (folder_ < 0) error_ = errno;
}

StateLocation::~StateLocation() {
  if (folder_ >= 0) close(folder_);
}

bool StateLocation::Reached() const {
  if (folder_ >= 0) return true;
  errno = error_;
  return false;
}

}  // namespace zrsched
