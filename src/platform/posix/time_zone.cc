#include "platform/time_zone.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

namespace zrsched {

// The zone's rules are read again when TZ names another zone, and, while TZ
// is unset and the system's zone file is in use, at most once a second, so
// that a changed system zone is still seen: reading them costs at least a
// look at the zone file, far more than a conversion itself.
void SettleLocalZone() {
  static std::mutex guard;
  static const char* zone_text_seen = nullptr;
  static std::optional<std::string> zone_read;
  static time_t system_zone_read_at = 0;
  const std::lock_guard<std::mutex> lock(guard);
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

int64_t InstantOfFlaggedReading(const struct tm& fields) {
  struct tm normalised = fields;
  return mktime(&normalised);
}

}  // namespace zrsched
