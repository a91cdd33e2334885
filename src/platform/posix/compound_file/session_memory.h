#pragma once

// What a session learned about a file (where its chains run, its free
// sectors and entries, which trees are balanced, the pages it read), kept
// in the process for the next session on the same file. The next session
// takes it only when the file is unchanged since: same file, size and
// time stamps, and the same header, whose change counter every committing
// session increments. A process that opens, touches one element and closes
// the file again and again thus pays for what it touches, not for the
// size of the file.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "platform/posix/compound_file/directory.h"
#include "platform/posix/compound_file/fat.h"
#include "platform/posix/compound_file/mini_fat.h"
#include "platform/posix/compound_file/sectors/file_status.h"
#include "platform/posix/compound_file/sectors/paged_file.h"
#include "platform/posix/compound_file/sectors/write_ahead_log.h"

namespace zrsched::cfb {

struct SessionMemory {
  FileStatus status;
  LogPosition log;  // where the log stood when the session ended
  std::optional<LogPosition> log_held;  // the same, when the file held all of the log
  KeptLog log_file;
  uint8_t header[512];
  std::unique_ptr<Fat> fat;
  std::unique_ptr<Directory> directory;
  std::unique_ptr<MiniFat> mini_fat;
  std::set<uint32_t> balanced;
  PageCache pages;
};

// The memory of that file, in whatever state it was taken, removed from
// the store; null when there is none.
std::unique_ptr<SessionMemory> TakeSessionMemory(const FileStatus& file);
// Whether a memory is of the file as it is now: same status and header.
bool IsCurrent(const SessionMemory& memory, const FileStatus& status, const uint8_t header[512]);
// Keeps a memory (of a few files at most, the latest ones).
void KeepSessionMemory(std::unique_ptr<SessionMemory> memory);

}  // namespace zrsched::cfb
