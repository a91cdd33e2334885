#pragma once

// Where the platform stand-ins keep machine-wide and per-user state
// (registry hives, the kernel-object namespace), and which group besides
// the owner may reach it.

#include <string>

#include <sys/types.h>

namespace zrsched {

// $ZRSCHED_STATE_DIR when set and not empty, else /var/lib/zrsched.
std::string StateDirectory();

// The group that the scheduler's accounts share: the group named by
// $ZRSCHED_GROUP when set and known to the system, else the group "zrsched"
// when it exists, else the caller's own primary group, looked up once per
// process for each value of the setting. State and files that
// the scheduler's processes share are opened to the owner and this group
// only, never to everyone.
gid_t SchedulerGroup();

}  // namespace zrsched
