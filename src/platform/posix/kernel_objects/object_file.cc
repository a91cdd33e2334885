#include "platform/posix/kernel_objects/object_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/kernel_objects.h"
#include "platform/posix/files/descriptor.h"
#include "platform/posix/files/state_open.h"
#include "platform/posix/system/mapping_guard.h"
#include "platform/posix/system/posix_error.h"

namespace zrsched {
namespace {

constexpr DWORD kObjectMagic = 0x424F4B5A;  // "ZKOB"
constexpr mode_t kObjectFileMode = 0660;

// How long a process waits for the namespace's lock. Creating or opening an
// object holds it for a moment only; a holder that keeps it longer (a
// member of the scheduler group can take it and never let go) must not
// hang every process that loads the library.
constexpr auto kNamespaceLockWait = std::chrono::seconds(2);
constexpr auto kLongestPause = std::chrono::milliseconds(1);

// Owner and group only, whatever the umask; the namespace directory passes
// the scheduler group on to every file made in it.
StateOpen ObjectFileOpen() { return StateOpen{O_RDWR, Creation::kIfMissing, kObjectFileMode}; }

// Takes the exclusive lock within kNamespaceLockWait.
DWORD LockWithinWait(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kNamespaceLockWait;
  std::chrono::microseconds pause(100);
  for (;; pause = std::min<std::chrono::microseconds>(pause * 2, kLongestPause)) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return ERROR_SUCCESS;
    if (errno != EWOULDBLOCK && errno != EINTR) return ErrorFromErrno(errno);
    if (std::chrono::steady_clock::now() >= deadline) return ERROR_TIMEOUT;
    std::this_thread::sleep_for(pause);
  }
}

// The exclusive lock on "<directory>/.lock" that serialises every creation
// and opening of the namespace's objects.
class NamespaceLock {
 public:
  explicit NamespaceLock(const std::string& directory) : path_(directory + "/.lock") {
    fd_ = OpenStateFile(path_, ObjectFileOpen());
    if (fd_ < 0) {
      error_ = ErrorFromErrno(errno);
      return;
    }
    error_ = LockWithinWait(fd_);
    if (error_ == ERROR_SUCCESS) return;
    if (error_ == ERROR_TIMEOUT) ReportStateRefusal(path_, "held by another process too long; no object is opened");
    close(std::exchange(fd_, -1));
  }
  NamespaceLock(const NamespaceLock&) = delete;
  NamespaceLock& operator=(const NamespaceLock&) = delete;
  ~NamespaceLock() {
    if (fd_ < 0) return;
    // Closing alone would not do: a child forked meanwhile holds a copy of
    // the descriptor, and with it the lock, for as long as it lives.
    flock(fd_, LOCK_UN);
    close(fd_);
  }
  bool held() const { return fd_ >= 0; }
  // Why the lock is not held.
  DWORD error() const { return error_; }

 private:
  std::string path_;
  int fd_;
  DWORD error_ = ERROR_SUCCESS;
};

// Takes or changes this descriptor's lock on the object's first byte without
// waiting; false when another holder's lock is in the way.
bool TrySetHoldLock(int fd, short type) {
  struct flock range = {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &range) == 0;
}

void* MapFirstPage(int fd) {
  void* page = mmap(nullptr, kObjectPageSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (page == MAP_FAILED) return nullptr;
  GuardMapping(page, kObjectPageSize, fd, kObjectPageSize);
  return page;
}

void UnmapFirstPage(void* page) {
  UnguardMapping(page);
  munmap(page, kObjectPageSize);
}

// Overwrites the file with zeros where it stands; cheaper than emptying and
// regrowing it for the small objects that are made again and again.
bool Zero(int fd, size_t size) {
  static const char zeros[kObjectPageSize] = {};
  for (size_t offset = 0; offset < size; offset += sizeof zeros) {
    const size_t length = std::min(sizeof zeros, size - offset);
    if (pwrite(fd, zeros, length, static_cast<off_t>(offset)) != static_cast<ssize_t>(length)) return false;
  }
  return true;
}

// Gives the file its size, all zeros.
bool Resize(int fd, unsigned long long data_size, DWORD* error) {
  constexpr unsigned long long kZeroInPlaceLimit = 1 << 20;
  const unsigned long long size = kObjectPageSize + data_size;
  struct stat status;
  if (fstat(fd, &status) == 0 && static_cast<unsigned long long>(status.st_size) == size &&
      size <= kZeroInPlaceLimit && Zero(fd, size)) {
    return true;
  }
  if (ftruncate(fd, 0) == 0 && ftruncate(fd, static_cast<off_t>(size)) == 0) return true;
  *error = ErrorFromErrno(errno);
  return false;
}

void Prepare(void* page, DWORD kind, unsigned long long data_size, const ObjectFile::Initializer& initialize) {
  auto* header = static_cast<ObjectFileHeader*>(page);
  header->kind = kind;
  header->data_size = data_size;
  initialize(static_cast<char*>(page) + kObjectStateOffset);
  header->magic = kObjectMagic;
}

bool IsObjectOfKind(int fd, const void* page, DWORD kind) {
  struct stat status;
  if (fstat(fd, &status) != 0) return false;
  const auto* header = static_cast<const ObjectFileHeader*>(page);
  return header->magic == kObjectMagic && header->kind == kind &&
         header->data_size <= static_cast<size_t>(status.st_size) - kObjectPageSize;
}

bool IsLongEnough(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && static_cast<size_t>(status.st_size) >= kObjectPageSize;
}

ino_t InodeOf(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 ? status.st_ino : 0;
}

}  // namespace

ObjectFile::ObjectFile(int fd, ino_t id, void* page) : fd_(fd), id_(id), page_(page) {}

std::unique_ptr<ObjectFile> ObjectFile::OpenOrCreate(const std::string& directory, const std::string& file_name,
                                                     DWORD kind, unsigned long long data_size,
                                                     const Initializer& initialize, bool* created, DWORD* error) {
  NamespaceLock lock(directory);
  if (!lock.held()) {
    *error = lock.error();
    return nullptr;
  }
  const std::string path = directory + "/" + file_name;
  Descriptor fd(OpenStateFile(path, ObjectFileOpen()));
  if (fd.get() < 0) {
    *error = ErrorFromErrno(errno);
    return nullptr;
  }
  *created = TrySetHoldLock(fd.get(), F_WRLCK);
  if (*created && !Resize(fd.get(), data_size, error)) return nullptr;
  if (!TrySetHoldLock(fd.get(), F_RDLCK) || !IsLongEnough(fd.get())) {
    *error = *created ? ErrorFromErrno(errno) : ERROR_INVALID_HANDLE;
    return nullptr;
  }
  void* page = MapFirstPage(fd.get());
  if (!page) {
    *error = ErrorFromErrno(errno);
    return nullptr;
  }
  if (*created) Prepare(page, kind, data_size, initialize);
  if (!IsObjectOfKind(fd.get(), page, kind)) {
    UnmapFirstPage(page);
    *error = ERROR_INVALID_HANDLE;  // the name belongs to an object of another kind
    return nullptr;
  }
  const ino_t id = InodeOf(fd.get());
  return std::unique_ptr<ObjectFile>(new ObjectFile(fd.Release(), id, page));
}

std::unique_ptr<ObjectFile> ObjectFile::CreateUnnamed(DWORD kind, unsigned long long data_size,
                                                      const Initializer& initialize, DWORD* error) {
  Descriptor fd(memfd_create("zrsched-object", MFD_CLOEXEC));
  if (fd.get() < 0) {
    *error = ErrorFromErrno(errno);
    return nullptr;
  }
  if (!Resize(fd.get(), data_size, error)) return nullptr;
  void* page = MapFirstPage(fd.get());
  if (!page) {
    *error = ErrorFromErrno(errno);
    return nullptr;
  }
  Prepare(page, kind, data_size, initialize);
  const ino_t id = InodeOf(fd.get());
  return std::unique_ptr<ObjectFile>(new ObjectFile(fd.Release(), id, page));
}

std::unique_ptr<ObjectFile> ObjectFile::Reopen(DWORD* error) const {
  // The duplicate shares the open file description, and with it the hold
  // lock, which the system keeps until the last descriptor of the
  // description is closed: either hold alone keeps the object alive.
  Descriptor fd(fcntl(fd_, F_DUPFD_CLOEXEC, 0));
  if (fd.get() < 0) {
    *error = ErrorFromErrno(errno);
    return nullptr;
  }
  void* page = MapFirstPage(fd.get());
  if (!page) {
    *error = ErrorFromErrno(errno);
    return nullptr;
  }
  return std::unique_ptr<ObjectFile>(new ObjectFile(fd.Release(), id_, page));
}

ObjectFile::~ObjectFile() {
  if (keep_page_mapped_) {
    // Still readable after the hold ends; the guard, which needs the
    // descriptor, ends with it.
    UnguardMapping(page_);
  } else {
    UnmapFirstPage(page_);
  }
  close(fd_);  // drops the hold
}

}  // namespace zrsched
