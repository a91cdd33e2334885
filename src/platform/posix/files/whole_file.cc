#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>

#include "platform/posix/files/descriptor.h"
#include "platform/posix/files/file_calls.h"
#include "platform/posix/files/file_support.h"
#include "platform/posix/files/state_dir.h"
#include "platform/posix/files/state_open.h"

namespace zrsched {
namespace {

// Writes the replacement of path, durable, under its fixed name.
bool WriteReplacement(const StateLocation& replacement, std::string_view bytes, FilePermissions mode) {
  // A replacement left by an interrupted writer may belong to another
  // account or be a link: it is removed, never reused.
  if (RemoveStateFile(replacement) != 0 && errno != ENOENT) return false;
  Descriptor fd(OpenStateFile(replacement, StateOpen{O_WRONLY, Creation::kNew, mode, SchedulerGroup()}));
  return fd.get() >= 0 && WriteAll(fd.get(), bytes) && files::Sync(fd.get()) == 0 && fd.Close();
}

}  // namespace

FileOutcome RenameWithoutReplacing(const std::string& path, const std::string& target) {
  const StateLocation from(path);
  const StateLocation to(target);
  if (from.Reached() && to.Reached() &&
      renameat2(from.folder(), from.name(), to.folder(), to.name(), RENAME_NOREPLACE) == 0) {
    return FileOutcome::kDone;
  }
  return OpenFailure();
}

int64_t FileClockNow() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

// A look, not a use: it is taken by name, without the walk that every
// open, change and removal takes. A folder swapped on the way can only show
// another file's state, never the state of the file that was there (inode,
// birth and times tell them apart), so what is decided on a state that
// matches still holds, and anything else goes on to the walk.
FileOutcome StateOfFile(const std::string& path, FileState* state) {
  struct statx st;
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, kFileStateFields, &st) != 0) return OpenFailure();
  *state = StateOfStatx(st);
  return FileOutcome::kDone;
}

FileOutcome ScanFile(const std::string& path, size_t block_size,
                     const std::function<bool(std::string_view block)>& consume) {
  const Descriptor fd(OpenStateFile(path, StateOpen{O_RDONLY}));
  if (fd.get() < 0) return OpenFailure();
  const auto block = std::make_unique_for_overwrite<char[]>(block_size);
  for (off_t at = 0;;) {
    const ssize_t got = files::ReadAt(fd.get(), block.get(), block_size, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FileOutcome::kFailed;
    if (got == 0 || !consume(std::string_view(block.get(), static_cast<size_t>(got)))) return FileOutcome::kDone;
    at += got;
  }
}

FileOutcome ReplaceWholeFile(const std::string& path, std::string_view bytes, FilePermissions mode) {
  // Both names are taken in the folders walked to once, so that the file
  // written is the one put in place.
  const StateLocation at(path);
  const StateLocation replacement(ReplacementPath(path));
  if (!at.Reached() || !WriteReplacement(replacement, bytes, mode) ||
      files::RenameAt(replacement.folder(), replacement.name(), at.folder(), at.name()) != 0) {
    const int error = errno;
    RemoveStateFile(replacement);
    errno = error;
    return OpenFailure() == FileOutcome::kNotPermitted ? FileOutcome::kNotPermitted : FileOutcome::kFailed;
  }
  // The new name is in place; it is the change only once the folder holding
  // it is on disk.
  return SyncFolderOf(path) ? FileOutcome::kDone : FileOutcome::kFailed;
}

}  // namespace zrsched
