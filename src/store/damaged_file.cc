#include "store/damaged_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace zrsched {
namespace {

std::string DatedName(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  return path + ".damaged-" + stamp;
}

}  // namespace

bool KeepDamagedFileAside(const std::string& path) {
  constexpr int kAttempts = 100;
  const std::string dated = DatedName(path);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string target = attempt == 0 ? dated : dated + "-" + std::to_string(attempt);
    // Never over an earlier kept file: that one holds someone's settings too.
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == ENOENT) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace zrsched
