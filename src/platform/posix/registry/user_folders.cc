/*
 * Picks the name of the effective user's hive folder inside users_directory. The plain uid is used
 * when no entry of that name exists yet or when it is the caller's own private folder. Otherwise
 * the directory is scanned for names "<uid>.<n>": every n found is recorded, and the lowest n that
 * is a private folder of the caller wins, else the lowest n from 1 that nobody has taken.
 */
#include "platform/posix/registry/user_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <set>
#include <string_view>

#include "platform/posix/files/state_open.h"

namespace zrsched {
namespace {

bool IsPrivateFolderOfCaller(const struct stat& info) {
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// n of a name "<own>.<n>", or 0 for any other name.
unsigned long NumberAfter(std::string_view name, std::string_view own) {
  // At least one character must follow the dot. With own "1000": "1000.3" gives 3, while "1000.",
  // "1000.x" and "1000.0" give 0 and are ignored.
  if (name.size() <= own.size() + 1 || !name.starts_with(own) || name[own.size()] != '.') return 0;
  const std::string_view digits = name.substr(own.size() + 1);
  unsigned long n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return error == std::errc() && end == digits.data() + digits.size() ? n : 0;
}

}  // namespace

std::string UserFolderName(const std::string& users_directory) {
  const std::string own = std::to_string(geteuid());
  struct stat info;
  if (StateEntryStatus(users_directory + "/" + own, &info) != 0 || IsPrivateFolderOfCaller(info)) return own;
  const int fd = OpenStateFolder(users_directory);
  DIR* folder = fd < 0 ? nullptr : fdopendir(fd);
  if (!folder) {
    if (fd >= 0) close(fd);
    return own;  // the folder's own checks answer for it
  }
  std::set<unsigned long> taken;
  unsigned long lowest_owned = ULONG_MAX;
  while (const dirent* entry = readdir(folder)) {
    const unsigned long n = NumberAfter(entry->d_name, own);
    if (n == 0) continue;
    taken.insert(n);
    // AT_SYMLINK_NOFOLLOW keeps a symlink to a private folder from counting as owned.
    if (fstatat(dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && IsPrivateFolderOfCaller(info) &&
        n < lowest_owned) {
      lowest_owned = n;
    }
  }
  closedir(folder);
  unsigned long chosen = lowest_owned;
  if (chosen == ULONG_MAX) {
    // Numbers held by anyone count as taken: with taken {1, 2, 4} and none owned, 3 is chosen.
    for (chosen = 1; taken.contains(chosen); ++chosen) {
    }
  }
  return own + "." + std::to_string(chosen);
}

}  // namespace zrsched
