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
#include "platform/time_zone.h"
#include "zrsched/sched_config.h"

using namespace engine_test;

namespace {

constexpr int64_t kDay = 86400;

// The search as the rule states it: every occurrence in turn, from the
// first, until one is allowed or they go past last.
std::optional<int64_t> TestingEveryOccurrence(const CTaskConfig& task, const zrsched::DayRepetition& repetition,
                                              int64_t first, int64_t last) {
  for (int64_t k = first; repetition.OccurrenceSeconds(k) <= last; ++k) {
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
  zrsched::LocalClockFields(instant, &local);
  return {zrsched::UtcOffsetOf(local, instant), local.tm_isdst};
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
  zrsched::LocalClockFields(day, &local);
  if (c.on_saturday) {
    day += (6 - local.tm_wday) * kDay;
    zrsched::LocalClockFields(day, &local);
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
                  TestingEveryOccurrence(task, repetition, 1, last))
            << zone << " from " << start << " every " << c.period;
      }
    }
  }
  std::printf("%d cases in %d of %zu zones\n", cases, zones_with_changes, zones.size());
}

// A holiday list read into a calendar matches a date exactly when the
// date's text equals an entry: entries in other forms, or naming no real
// day, exclude nothing; runs of consecutive days are stepped over whole.
TEST(OccurrenceSearch, HolidayEntriesCountOnlyAsTheirExactText) {
  ScopedTz zone("Europe/Paris");
  const char* const entries[] = {"5/3/2006",   "05/03/06",   "05-03-2006", "05/03/2006 ", "31/02/2006", "00/03/2006",
                                 "29/02/2006", "06/13/2006", "07/03/2006", "08/03/2006",  "09/03/2006", "29/02/2008",
                                 "11/03/2006", "",           "12/03/02006", "26/03/2006", "27/03/2006"};
  for (unsigned period : {3600u, 86400u, 7 * 3600u}) {
    for (int global : {0, 1}) {
      CTaskConfig task = TaskFrom("20/02/2006 10:00:00", EverySeconds(period), NothingExcluded());
      strListDate list;
      for (const char* entry : entries) list.AddTail(entry);
      CSchedConfig settings;
      settings.SetHolidayList(list);
      CSchedConfig* previous = CTaskConfig::s_pSchedConfig;
      CTaskConfig::s_pSchedConfig = &settings;
      task.GlobalHolidaysFlag = static_cast<unsigned>(global);
      if (global == 0) task.Exclus.Fetes = list;
      const zrsched::DayRepetition repetition(zrsched::ReadStartFields(task), period);
      const int64_t last = Local("01/04/2006 00:00:00").GetTime();
      for (int64_t first = 1; repetition.OccurrenceSeconds(first) <= last; first += 5) {
        EXPECT_EQ(zrsched::FirstAllowedOccurrence(task, repetition, first, last),
                  TestingEveryOccurrence(task, repetition, first, last))
            << "every " << period << " from " << first << (global ? " (scheduler-wide)" : "");
      }
      CTaskConfig::s_pSchedConfig = previous;
    }
  }
}

// The first clock changes from 2010 on, found an hour at a time.
std::vector<time_t> ChangesFrom2010(size_t count) {
  std::vector<time_t> changes;
  for (time_t hour = 1262304000; hour < INT_MAX - 3600 && changes.size() < count; hour += 3600) {
    if (!(SettingAt(hour) == SettingAt(hour + 3600))) changes.push_back(hour + 3600);
  }
  return changes;
}

// Excluded days and spans reaching over a clock change, searched from one
// and four hours before it and stepped over whole by the search: the same answer as testing every occurrence, in zones
// whose clocks change by an hour, half an hour (Lord Howe), two hours
// (Troll), at midnight (Sao Paulo), backwards from summer time (Dublin) or
// for good (Caracas, Moscow).
TEST(OccurrenceSearch, RunsOverClockChangesAgreeWithTestingEveryOccurrence) {
  const char* const zones[] = {"Europe/Paris",      "America/New_York", "Australia/Sydney", "Australia/Lord_Howe",
                               "Pacific/Chatham",   "America/Sao_Paulo", "Europe/Dublin",   "Antarctica/Troll",
                               "America/Caracas",   "Europe/Moscow"};
  struct Exclusions {
    ne_pas_entre hours;
    semaine week;
    std::vector<int64_t> holidays;  // days from the change's
  };
  const Exclusions exclusions[] = {
      {ne_pas_entre(22, 0, 0, 6, 0, 0), NoWeekDays(), {}},
      {ne_pas_entre(1, 0, 0, 3, 29, 59), NoWeekDays(), {}},
      {ne_pas_entre(1, 0, 0, 2, 29, 59), NoWeekDays(), {}},
      {ne_pas_entre(2, 0, 0, 5, 0, 0), NoWeekDays(), {}},
      {NoHours(), semaine(), {}},
      {NoHours(), NoWeekDays(), {-1, 0, 1}},
      {NoHours(), NoWeekDays(), {0}},
      {ne_pas_entre(0, 0, 0, 0, 0, 7200), NoWeekDays(), {}},
      {ne_pas_entre(0xFFFFFFFFu, 30, 0, 2, 0, 0), NoWeekDays(), {}},
  };
  const unsigned periods[] = {300, 900, 3600, 5400, 86400};
  for (const char* zone : zones) {
    if (!ScopedTz::Known(zone)) {
      std::printf("%s left out: no equivalent among this system's time zones\n", zone);
      continue;
    }
    ScopedTz scoped(zone);
    for (time_t change : ChangesFrom2010(3)) {
      for (const Exclusions& e : exclusions) {
        for (unsigned period : periods) {
          for (const char* time_of_day : {"00:00:00", "00:07:30"}) {
            const CTime day_before(static_cast<__time32_t>(change - kDay));
            const std::string start = day_before.Format("%d/%m/%Y ").GetString() + std::string(time_of_day);
            CTaskConfig task = TaskFrom(start.c_str(), EverySeconds(period), Excluding(e.hours, e.week));
            for (int64_t days : e.holidays) {
              AddHoliday(task, task.GetDateFromTime(CTime(static_cast<__time32_t>(change + days * kDay))));
            }
            const zrsched::DayRepetition repetition(zrsched::ReadStartFields(task), period);
            const int64_t last = int64_t{change} + kDay;
            for (int64_t hours_before : {1, 4}) {
              const int64_t first = repetition.FirstOccurrenceFrom(int64_t{change} - hours_before * 3600);
              EXPECT_EQ(zrsched::FirstAllowedOccurrence(task, repetition, first, last),
                        TestingEveryOccurrence(task, repetition, first, last))
                  << zone << " from " << start << " every " << period << ", " << hours_before << " h before";
            }
          }
        }
      }
    }
  }
}

}  // namespace
