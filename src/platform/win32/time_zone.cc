#include "platform/time_zone.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/environment_setting.h"
#include "platform/win32/year_clock_rules.h"
#include "platform/win32/zone_year_sources.h"

namespace zrsched {

namespace {

// Names the zone by its key in the system's list of time zones in place of
// the system's own zone, so that a process can be given any zone.
constexpr char kZoneSetting[] = "ZRSCHED_TIME_ZONE";

// One zone's rules, read from the system a year at a time and kept: the
// rules of a year never change while the process runs.
class ZoneYears {
 public:
  ZoneYears(std::string key_name, std::optional<DYNAMIC_TIME_ZONE_INFORMATION> system_zone)
      : key_name_(std::move(key_name)), system_zone_(system_zone) {}

  // The year's rules; null when the system has none.
  const YearClockRules* ForYear(int year) {
    auto [slot, added] = years_.try_emplace(year);
    if (added) slot->second = Read(year);
    return slot->second ? &*slot->second : nullptr;
  }

 private:
  std::optional<YearClockRules> Read(int year) const {
    TIME_ZONE_INFORMATION zone;
    const bool read = system_zone_ ? SystemZoneYear(*system_zone_, year, &zone) : NamedZoneYear(key_name_, year, &zone);
    if (!read) return std::nullopt;
    return RulesOfYear(zone, year);
  }

  std::string key_name_;
  std::optional<DYNAMIC_TIME_ZONE_INFORMATION> system_zone_;
  std::unordered_map<int, std::optional<YearClockRules>> years_;
};

std::string KeyNameOf(const DYNAMIC_TIME_ZONE_INFORMATION& zone) {
  std::string name;
  for (const WCHAR* c = zone.TimeZoneKeyName; *c != 0; ++c) name += static_cast<char>(*c);
  return name;
}

// The zone in force: the one the setting names, or else the system's. The
// system's zone is asked again at most once a second, so that a changed
// zone is still seen without asking on every conversion. Every call
// REQUIRES: Guard() held.
class ZoneInForce {
 public:
  static ZoneInForce& Instance() {
    static ZoneInForce zone;
    return zone;
  }

  static std::mutex& Guard() {
    static std::mutex guard;
    return guard;
  }

  void Settle() {
    if (const char* named = EnvironmentSetting(kZoneSetting)) {
      if (current_ == nullptr || current_is_system_ || current_name_ != named) Switch(named, std::nullopt);
      return;
    }
    // The tick count, unlike the time of day, costs next to nothing to read.
    const ULONGLONG second = GetTickCount64() / 1000;
    if (current_ != nullptr && current_is_system_ && second == system_asked_at_) return;
    system_asked_at_ = second;
    DYNAMIC_TIME_ZONE_INFORMATION system_zone;
    if (GetDynamicTimeZoneInformation(&system_zone) == TIME_ZONE_ID_INVALID) {
      current_ = nullptr;
      return;
    }
    Switch(KeyNameOf(system_zone), system_zone);
  }

  // The zone last settled; null when the system's zone could not be read.
  ZoneYears* Current() {
    if (current_ == nullptr) Settle();
    return current_;
  }

 private:
  void Switch(std::string name, std::optional<DYNAMIC_TIME_ZONE_INFORMATION> system_zone) {
    current_is_system_ = system_zone.has_value();
    current_name_ = name;
    auto [slot, added] = zones_.try_emplace({current_is_system_, std::move(name)}, current_name_, system_zone);
    current_ = &slot->second;
  }

  std::map<std::pair<bool, std::string>, ZoneYears> zones_;
  ZoneYears* current_ = nullptr;
  bool current_is_system_ = false;
  std::string current_name_;
  ULONGLONG system_asked_at_ = 0;
};

std::optional<int> UtcYearOf(int64_t instant) {
  struct tm fields;
  if (!UtcClockFields(instant, &fields)) return std::nullopt;
  return fields.tm_year + 1900;
}

long OffsetAt(const YearClockRules& rules, int64_t instant) {
  return InDaylightTime(rules, instant) ? rules.daylight_offset : rules.standard_offset;
}

// The rules in force at instant. The system writes each year's rules for
// the local year, but a change at the very start of a year (a new offset
// from 1 January on, written as daylight time from midnight) only holds once
// the year has begun by its own standard time. So the rules of the local
// year, as the rules of the UTC year show it, are taken where that year's
// standard time has also reached it, and the rules of the UTC year otherwise.
const YearClockRules* RulesAt(ZoneYears& zone, int64_t instant) {
  const std::optional<int> utc_year = UtcYearOf(instant);
  const YearClockRules* utc_year_rules = utc_year ? zone.ForYear(*utc_year) : nullptr;
  if (utc_year_rules == nullptr) return nullptr;
  const std::optional<int> local_year = UtcYearOf(instant + OffsetAt(*utc_year_rules, instant));
  if (!local_year || *local_year == *utc_year) return utc_year_rules;
  const YearClockRules* local_year_rules = zone.ForYear(*local_year);
  if (local_year_rules == nullptr || UtcYearOf(instant + local_year_rules->standard_offset) != local_year) {
    return utc_year_rules;
  }
  return local_year_rules;
}

// A reading said to be daylight time in a year without it takes the
// daylight offset of the nearest week that has one, within about eight and
// a half years either side, and failing that is read an hour ahead of
// standard time: the way the C library of our other systems reads it, so
// that a stored time names the same instant everywhere.
int64_t ReadAsDaylightWithout(ZoneYears& zone, int64_t standard_instant, int64_t reading) {
  constexpr int64_t kStride = 601200;
  constexpr int64_t kBound = 536454000 / 2 + kStride;
  for (int64_t distance = kStride; distance < kBound; distance += kStride) {
    for (const int64_t probe : {standard_instant - distance, standard_instant + distance}) {
      const YearClockRules* rules = RulesAt(zone, probe);
      if (rules != nullptr && InDaylightTime(*rules, probe)) return reading - rules->daylight_offset;
    }
  }
  return standard_instant - 3600;
}

}  // namespace

void SettleLocalZone() {
  const std::lock_guard<std::mutex> lock(ZoneInForce::Guard());
  ZoneInForce::Instance().Settle();
}

bool SettledLocalClockFields(int64_t instant, struct tm* local) {
  const std::lock_guard<std::mutex> lock(ZoneInForce::Guard());
  ZoneYears* zone = ZoneInForce::Instance().Current();
  const YearClockRules* rules = zone ? RulesAt(*zone, instant) : nullptr;
  if (rules == nullptr) return false;
  if (!UtcClockFields(instant + OffsetAt(*rules, instant), local)) return false;
  local->tm_isdst = InDaylightTime(*rules, instant);
  return true;
}

int64_t InstantOfFlaggedReading(const struct tm& fields) {
  const std::lock_guard<std::mutex> lock(ZoneInForce::Guard());
  ZoneInForce::Instance().Settle();
  ZoneYears* zone = ZoneInForce::Instance().Current();
  const int64_t reading = SecondsOfUtcFields(fields);
  const YearClockRules* rules = zone ? RulesAt(*zone, reading) : nullptr;
  if (rules == nullptr) return -1;
  if (fields.tm_isdst <= 0) return reading - rules->standard_offset;
  if (rules->has_daylight) return reading - rules->daylight_offset;
  return ReadAsDaylightWithout(*zone, reading - rules->standard_offset, reading);
}

}  // namespace zrsched
