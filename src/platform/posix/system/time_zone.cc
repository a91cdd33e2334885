#include "platform/time_zone.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "platform/fork_safe_mutex.h"

namespace zrsched {

// The zone's rules are read again when TZ names another zone, and, while TZ
// is unset and the system's zone file is in use, at most once a second, so
// that a changed system zone is still seen: reading them costs at least a
// look at the zone file, far more than a conversion itself.
void SettleLocalZone() {
  static ForkSafeMutex guard{ForkLockLevel::kLeaf};
  static const char* zone_text_seen = nullptr;
  static std::optional<std::string> zone_read;
  static time_t system_zone_read_at = 0;
  const std::lock_guard<ForkSafeMutex> lock(guard);
  const char* zone = std::getenv("TZ");
  if (zone != nullptr) {
    // The environment's texts are not changed in place, so the same text
    // as last time names the same zone without comparing it.
    if (zone == zone_text_seen && zone_read) return;
    zone_text_seen = zone;
    if (zone_read == zone) return;
    zone_read = zone;
  } else {
    const time_t now = std::time(nullptr);
    if (!zone_read && now == system_zone_read_at) return;
    zone_read.reset();
    system_zone_read_at = now;
  }
  tzset();
}

bool SettledLocalClockFields(int64_t instant, struct tm* local) {
  const time_t seconds = static_cast<time_t>(instant);
  return localtime_r(&seconds, local) != nullptr;
}

namespace {

// A reading whose stated flag differs from the zone's at that time takes
// the offset of the nearest instant, probed a week apart up to about eight
// and a half years either side, that has the stated flag.
constexpr int64_t kFlagProbeStride = 601200;
constexpr int64_t kFlagProbeBound = 536454000 / 2 + kFlagProbeStride;

bool Daylight(const struct tm& local) { return local.tm_isdst > 0; }

// An instant near the one that would show the reading, for a reading the
// clock skips: the reading taken with the offset in force around it.
int64_t InstantNear(int64_t reading) {
  int64_t instant = reading;
  for (int step = 0; step < 2; ++step) {
    struct tm local;
    if (!SettledLocalClockFields(instant, &local)) return reading;
    instant = reading - local.tm_gmtoff;
  }
  return instant;
}

}  // namespace

// Answers as mktime does, without the look at the zone file that mktime
// takes at every call while TZ is unset: the earliest instant that shows
// the reading with the stated flag; else the reading taken with the offset
// of the nearest instant that has the flag, around the earliest instant
// that shows the reading (or around where it would be, for a skipped one).
int64_t InstantOfFlaggedReading(const struct tm& fields) {
  SettleLocalZone();
  const int64_t reading = SecondsOfUtcFields(fields);
  const bool daylight = fields.tm_isdst > 0;
  struct tm wanted;
  if (!UtcClockFields(reading, &wanted)) return -1;
  if (const std::optional<int64_t> shown = EarliestInstantShowing(wanted, daylight)) return *shown;
  const int64_t instant = EarliestInstantShowing(wanted).value_or(InstantNear(reading));
  struct tm local;
  if (!SettledLocalClockFields(instant, &local)) return -1;
  if (Daylight(local) == daylight) return reading - local.tm_gmtoff;
  for (int64_t distance = kFlagProbeStride; distance < kFlagProbeBound; distance += kFlagProbeStride) {
    for (const int64_t probe : {instant - distance, instant + distance}) {
      struct tm around;
      if (SettledLocalClockFields(probe, &around) && Daylight(around) == daylight) return reading - around.tm_gmtoff;
    }
  }
  // No such instant: the stated flag is taken to mean an hour's difference.
  return reading - local.tm_gmtoff + (daylight ? -3600 : 3600);
}

}  // namespace zrsched
