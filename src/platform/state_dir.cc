/*
 * Finds the scheduler's state folder and its file group from environment settings, falling back to
 * fixed defaults; an unset or empty setting counts as absent.
 */
#include "platform/state_dir.h"

#include <grp.h>
#include <unistd.h>

#include <cstdlib>

namespace zrsched {
namespace {

bool LookUpGroup(const char* name, gid_t* gid) {
  if (!name || !*name) return false;
  struct group entry;
  struct group* found = nullptr;
  char buffer[4096];
  // An entry too big for the 4096-byte buffer makes getgrnam_r fail, so it reads as no such group.
  if (getgrnam_r(name, &entry, buffer, sizeof buffer, &found) != 0 || !found) return false;
  *gid = found->gr_gid;
  return true;
}

}  // namespace

std::string StateDirectory() {
  const char* dir = std::getenv("ZRSCHED_STATE_DIR");
  return dir && *dir ? dir : "/var/lib/zrsched";
}

gid_t SchedulerGroup() {
  gid_t gid;
  // Tries ZRSCHED_GROUP, then a group named zrsched, then the process's own group; a setting that
  // names no group falls through.
  if (LookUpGroup(std::getenv("ZRSCHED_GROUP"), &gid)) return gid;
  if (LookUpGroup("zrsched", &gid)) return gid;
  return getgid();
}

}  // namespace zrsched
