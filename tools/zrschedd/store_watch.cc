/*
 * Keeps the last stat results of the settings file and its log, and on each Changed call reports
 * whether either differs from now.
 */
#include "store_watch.h"

namespace zrschedd {
namespace {

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

StoreWatch::StoreWatch(const std::string& root)
    : paths_{root + "Config/ZrSched.par", root + "Config/ZrSched.par-log"}, last_(LookNow()) {}

bool StoreWatch::Look::operator==(const Look& other) const {
  return exists == other.exists && inode == other.inode && size == other.size && SameTime(modified, other.modified) &&
         SameTime(changed, other.changed);
}

std::array<StoreWatch::Look, 2> StoreWatch::LookNow() const {
  std::array<Look, 2> looks;
  for (size_t i = 0; i < paths_.size(); ++i) {
    struct stat info {};
    // A missing file keeps the default Look with exists false, so a file that appears or vanishes
    // counts as a change.
    if (stat(paths_[i].c_str(), &info) != 0) continue;
    looks[i] = {true, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
  }
  return looks;
}

bool StoreWatch::Changed() {
  const std::array<Look, 2> now = LookNow();
  const bool changed = now != last_;
  last_ = now;
  return changed;
}

}  // namespace zrschedd
