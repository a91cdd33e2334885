#include "block_holders.h"

#include <linux/kcmp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "access_problem.h"

namespace zrcli {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether two of this process's descriptors share one open file description
// (a duplicate shares its lock); when that cannot be asked, they are taken
// to share it, as the library's own duplicates do.
bool ShareDescription(int first, int second) {
  const pid_t self = getpid();
  const long answer = syscall(SYS_kcmp, self, self, KCMP_FILE, first, second);
  return answer == 0 || answer < 0;
}

// This process's own holds on the file: one per open file description.
size_t OwnHoldsOn(const struct stat& file) {
  std::vector<int> descriptors;
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
       entry.increment(error)) {
    struct stat status;
    if (stat(entry->path().c_str(), &status) == 0 && SameFile(status, file)) {
      descriptors.push_back(std::stoi(entry->path().filename().string()));
    }
  }
  size_t holds = 0;
  for (size_t i = 0; i < descriptors.size(); ++i) {
    bool shared = false;
    for (size_t j = 0; j < i && !shared; ++j) shared = ShareDescription(descriptors[i], descriptors[j]);
    holds += shared ? 0 : 1;
  }
  return holds;
}

// Whether a line of /proc/locks is a lock held on the file ("1: OFDLCK
// ADVISORY READ -1 fe:00:1099361 0 0"); lines of waiters ("->") are not.
bool IsLockOn(const std::string& line, const struct stat& file) {
  if (line.find("->") != std::string::npos) return false;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    unsigned major_number = 0, minor_number = 0;
    unsigned long inode = 0;
    char end = 0;
    if (std::sscanf(word.c_str(), "%x:%x:%lu%c", &major_number, &minor_number, &inode, &end) == 3) {
      return major_number == major(file.st_dev) && minor_number == minor(file.st_dev) && inode == file.st_ino;
    }
  }
  return false;
}

}  // namespace

// Every holder keeps a lock on the block's file, one per open file
// description; the
// kernel's table of locks counts them all, this process's among them.
bool AnotherProcessHoldsSharedBlock() {
  struct stat block;
  if (stat(SharedBlockPath().c_str(), &block) != 0) return false;
  std::ifstream locks("/proc/locks");
  if (!locks) return true;
  size_t held = 0;
  for (std::string line; std::getline(locks, line);) held += IsLockOn(line, block) ? 1 : 0;
  return held > OwnHoldsOn(block);
}

}  // namespace zrcli
