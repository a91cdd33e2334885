#pragma once

// Files that hold the scheduler's secrets (the settings file, the last-run
// file, the dump) are opened to their owner and the scheduler group
// (SchedulerGroup()) only, never to everyone.

#include <string>

#include <sys/types.h>

namespace zrsched {

inline constexpr mode_t kSchedulerReadWrite = 0660;
inline constexpr mode_t kSchedulerReadOnly = 0640;

// Hands the file to the scheduler group and sets its mode. Answers whether
// the mode could be set; a group change that the caller may not make is
// passed over (the file then keeps the caller's group).
bool RestrictToSchedulerGroup(int fd, mode_t mode);
bool RestrictToSchedulerGroup(const std::string& path, mode_t mode);

}  // namespace zrsched
