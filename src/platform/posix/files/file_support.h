#pragma once

// What the POSIX whole-file and random-access file calls share.

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/whole_file.h"

namespace zrsched {

// The outcome of an open (or other file call) that failed with errno.
FileOutcome OpenFailure();

int64_t Nanoseconds(const struct timespec& time);
// What statx asks for to fill a FileState.
inline constexpr unsigned int kFileStateFields = STATX_BASIC_STATS | STATX_BTIME;
FileState StateOfStatx(const struct statx& st);

// Writes all of bytes at the descriptor's position.
bool WriteAll(int fd, std::string_view bytes);

// Syncs the folder holding path, so that a name made or changed in it is
// durable.
bool SyncFolderOf(const std::string& path);

}  // namespace zrsched
