#pragma once

// Small files that are read whole (or in blocks from the start) and
// replaced whole: a replacement is written beside the file under a fixed
// name, synced and renamed over it, so that an interruption leaves the old
// file or the new one, never a shortened one. Callers serialise the
// writers of one file; a replacement left by an interrupted writer is
// removed by the next one. Links are never followed.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/group_access.h"

namespace zrsched {

enum class FileOutcome {
  kDone,
  kMissing,       // there is no such file
  kNotPermitted,  // the file is there but may not be opened (or is a link)
  kFailed,        // the file could not be read or written (errno, or GetLastError on Windows, tells)
  kNameTaken,     // another file already has the name asked for
};

// Who the file is and when it last changed. The birth time tells apart
// two files given the same inode number one after the other; it is 0
// where the file system does not keep it, and on Windows.
struct FileState {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modified_ns = 0, changed_ns = 0;
  int64_t born_ns = 0;
  bool operator==(const FileState&) const = default;
};

FileOutcome StateOfFile(const std::string& path, FileState* state);

// Hands the file's bytes, from its start, to consume a block at a time
// (blocks of at most block_size bytes, the last one shorter) until
// consume answers false or the file ends.
FileOutcome ScanFile(const std::string& path, size_t block_size,
                     const std::function<bool(std::string_view block)>& consume);

// The file's bytes.
FileOutcome ReadWholeFile(const std::string& path, std::string* bytes);

// Replaces the file at path by one holding bytes, open to its owner and
// the scheduler group with mode. kDone once the new file and its name are
// durable. On a failure the file at path is as it was, except when only
// the folder could not be synced: the new file is then in place but might
// not outlive a crash.
FileOutcome ReplaceWholeFile(const std::string& path, std::string_view bytes, FilePermissions permissions);

// Gives the file at path the name target, unless a file has that name.
FileOutcome RenameWithoutReplacing(const std::string& path, const std::string& target);

// The name a replacement of path is written under.
std::string ReplacementPath(const std::string& path);

// Nanoseconds of the system's clock now, to compare with a FileState's.
int64_t FileClockNow();

}  // namespace zrsched
