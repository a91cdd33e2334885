#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/day_repetition.h"
#include "engine/occurrence_search.h"
#include "engine_test_support.h"

using namespace engine_test;

namespace {

constexpr int64_t kDay = 86400;

// The search as the rule states it: every occurrence in turn, from the
// first, until one is allowed or they go past last.
std::optional<int64_t> TestingEveryOccurrence(const CTaskConfig& task, const zrsched::DayRepetition& repetition,
                                              int64_t last) {
  for (int64_t k = 1; repetition.OccurrenceSeconds(k) <= last; ++k) {
    if (repetition.ClockSeconds(k) > INT_MAX) return std::nullopt;
    if (task.Exclusion(repetition.ClockTime(k)) == 0) return k;
  }
  return std::nullopt;
}

// The zones of the system's time-zone database, one per region.
std::vector<std::string> SystemZones() {
  std::vector<std::string> zones;
  std::ifstream table("/usr/share/zoneinfo/zone1970.tab");
  std::string line;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string country, coordinates, zone;
    fields >> country >> coordinates >> zone;
    zones.push_back(zone);
  }
  return zones;
}

struct ClockSetting {
  long utc_offset;
  int daylight;
  bool operator==(const ClockSetting&) const = default;
};

ClockSetting SettingAt(time_t instant) {
  struct tm local;
  localtime_r(&instant, &local);
  return {local.tm_gmtoff, local.tm_isdst};
}

// Instants, found a week at a time, at which the zone first takes a clock
// setting it has not had since 1970: the first daylight-saving change and
// every change of standard offset. At most two from each end of the range.
std::vector<time_t> NewClockSettings() {
  std::vector<ClockSetting> seen;
  std::vector<time_t> changes;
  for (time_t week = 0; week < INT_MAX - 7 * kDay; week += 7 * kDay) {
    const ClockSetting setting = SettingAt(week);
    if (std::find(seen.begin(), seen.end(), setting) != seen.end()) continue;
    if (!seen.empty()) changes.push_back(week);
    seen.push_back(setting);
  }
  if (changes.size() > 4) changes.erase(changes.begin() + 2, changes.end() - 2);
  return changes;
}

struct PatternCase {
  unsigned period;
  const char* time_of_day;
  ne_pas_entre hours;
  semaine week;
  bool on_saturday;
};

// Tasks whose every occurrence in step with the start's clock is excluded,
// so that only a clock change can let one through.
const PatternCase kFullyExcludedPatterns[] = {
    {7 * kDay, "10:00:00", ne_pas_entre(10, 0, 0, 10, 15, 0), NoWeekDays(), false},
    {7 * kDay, "02:30:00", ne_pas_entre(2, 30, 0, 2, 45, 0), NoWeekDays(), false},
    {7 * kDay, "00:30:00", NoHours(), semaine(), true},
    {kDay, "10:00:00", ne_pas_entre(9, 30, 0, 10, 0, 0), NoWeekDays(), false},
    {kDay, "02:30:00", ne_pas_entre(2, 0, 0, 2, 30, 0), NoWeekDays(), false},
    {3 * kDay, "10:00:00", ne_pas_entre(10, 0, 0, 10, 30, 0), NoWeekDays(), false},
    {3 * kDay, "02:30:00", ne_pas_entre(2, 30, 0, 3, 0, 0), NoWeekDays(), false},
    {8 * 3600, "00:00:00", ne_pas_entre(16, 0, 0, 8, 0, 0), NoWeekDays(), false},
};

// A start a month before the change (on a Saturday where the case asks),
// searched until a month after it.
std::string StartBefore(time_t change, const PatternCase& c) {
  time_t day = change - 30 * kDay;
  struct tm local;
  localtime_r(&day, &local);
  if (c.on_saturday) {
    day += (6 - local.tm_wday) * kDay;
    localtime_r(&day, &local);
  }
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %s", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                c.time_of_day);
  return text;
}

TEST(OccurrenceSearch, AgreesWithTestingEveryOccurrenceInEverySystemZone) {
  const std::vector<std::string> zones = SystemZones();
  if (zones.empty()) GTEST_SKIP() << "no time-zone database";
  int zones_with_changes = 0;
  int cases = 0;
  for (const std::string& zone : zones) {
    ScopedTz scoped(zone.c_str());
    const std::vector<time_t> changes = NewClockSettings();
    if (!changes.empty()) ++zones_with_changes;
    for (time_t change : changes) {
      for (const PatternCase& c : kFullyExcludedPatterns) {
        const std::string start = StartBefore(change, c);
        const CTaskConfig task = TaskFrom(start.c_str(), EverySeconds(c.period), Excluding(c.hours, c.week));
        const zrsched::DayRepetition repetition(zrsched::ReadStartFields(task), c.period);
        const int64_t last = std::min<int64_t>(int64_t{change} + 30 * kDay, INT_MAX);
        ++cases;
        EXPECT_EQ(zrsched::FirstAllowedOccurrence(task, repetition, 1, last),
                  TestingEveryOccurrence(task, repetition, last))
            << zone << " from " << start << " every " << c.period;
      }
    }
  }
  std::printf("%d cases in %d of %zu zones\n", cases, zones_with_changes, zones.size());
}

}  // namespace
