/*
 * Moves a damaged settings file out of the way under a name made from its path and the current UTC
 * time, to the second. Renames never replace an existing file; a name that is taken moves on to a
 * numbered suffix, for at most 100 tries.
 */
#include "store/damaged_file.h"

#include <chrono>
#include <cstdio>

#include "platform/whole_file.h"

namespace zrsched {
namespace {

std::string DatedName(const std::string& path) {
  using namespace std::chrono;
  // Flooring to seconds keeps hh_mm_ss free of a fractional part.
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date(day);
  const hh_mm_ss time(now - day);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return path + ".damaged-" + stamp;
}

}  // namespace

bool KeepDamagedFileAside(const std::string& path) {
  constexpr int kAttempts = 100;
  const std::string dated = DatedName(path);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // The first attempt uses the plain dated name; for example, attempt 2 tries dated + "-2".
    const std::string target = attempt == 0 ? dated : dated + "-" + std::to_string(attempt);
    // Never over an earlier kept file: that one holds someone's settings too.
    switch (RenameWithoutReplacing(path, target)) {
      case FileOutcome::kDone:
      // A file that is already gone has nothing left to keep, so it counts as success.
      case FileOutcome::kMissing:
        return true;
      case FileOutcome::kNameTaken:
        continue;
      // Any other failure leaves the file in place.
      default:
        return false;
    }
  }
  return false;
}

}  // namespace zrsched
