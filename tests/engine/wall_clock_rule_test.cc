#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "platform/time_zone.h"
#include "zrsched/sched_config.h"

using namespace engine_test;

// Intra-day repetitions across clock changes: an occurrence runs at the
// first instant whose wall clock shows it; one whose clock reading a
// forward change skips runs at the instant that reading names with the
// offset in force before the change; exclusions are judged on the instant
// of the run.

namespace {

constexpr unsigned kDay = 86400;
constexpr unsigned kEveryDay = 7 * kDay;  // a week: no week day excluded below

struct RuleCase {
  const char* name;
  const char* zone;
  const char* start;
  unsigned period;
  ne_pas_entre hours;
  std::vector<const char*> holidays;
  const char* now;
  const char* runs_at;  // null: nothing within the search's ten years
  semaine week = NoWeekDays();
};

const ne_pas_entre kNone;

const RuleCase kRuleCases[] = {
    // Forward changes, north and south, of an hour at 02:00.
    {"Berlin daily, the skipped day", "Europe/Berlin", "01/03/2027 02:30:00", kDay, kNone, {}, "27/03/2027 12:00:00",
     "28/03/2027 03:30:00"},
    {"Berlin daily, the day after", "Europe/Berlin", "01/03/2027 02:30:00", kDay, kNone, {}, "28/03/2027 04:00:00",
     "29/03/2027 02:30:00"},
    {"New York daily", "America/New_York", "01/03/2027 02:30:00", kDay, kNone, {}, "13/03/2027 12:00:00",
     "14/03/2027 03:30:00"},
    {"Sydney daily in October", "Australia/Sydney", "01/09/2027 02:30:00", kDay, kNone, {}, "02/10/2027 12:00:00",
     "03/10/2027 03:30:00"},
    {"Paris daily from a summer start", "Europe/Paris", "01/07/2005 02:30:00", kDay, kNone, {}, "25/03/2006 12:00:00",
     "26/03/2006 03:30:00"},
    {"Paris daily from a winter start", "Europe/Paris", "01/01/2006 02:30:00", kDay, kNone, {}, "25/03/2006 12:00:00",
     "26/03/2006 03:30:00"},
    {"New York every 90 min: 02:15 runs at 03:15", "America/New_York", "01/03/2021 00:45:00", 5400, kNone, {},
     "14/03/2021 00:50:00", "14/03/2021 03:15:00"},
    {"Dublin daily 01:30", "Europe/Dublin", "01/03/2010 01:30:00", kDay, kNone, {}, "27/03/2010 12:00:00",
     "28/03/2010 02:30:00"},
    // At midnight, half an hour, two hours, at 02:45.
    {"Tehran daily 00:30", "Asia/Tehran", "01/03/2020 00:30:00", kDay, kNone, {}, "20/03/2020 12:00:00",
     "21/03/2020 01:30:00"},
    {"Santiago daily 00:30", "America/Santiago", "01/08/2026 00:30:00", kDay, kNone, {}, "05/09/2026 12:00:00",
     "06/09/2026 01:30:00"},
    {"Asuncion daily 00:30", "America/Asuncion", "01/09/2023 00:30:00", kDay, kNone, {}, "30/09/2023 12:00:00",
     "01/10/2023 01:30:00"},
    {"Sao Paulo daily 00:30", "America/Sao_Paulo", "01/09/2010 00:30:00", kDay, kNone, {}, "16/10/2010 12:00:00",
     "17/10/2010 01:30:00"},
    {"Lord Howe daily 02:15", "Australia/Lord_Howe", "01/09/2026 02:15:00", kDay, kNone, {}, "03/10/2026 12:00:00",
     "04/10/2026 02:45:00"},
    {"Troll daily 02:40:17", "Antarctica/Troll", "01/03/2026 02:40:17", kDay, kNone, {}, "28/03/2026 12:00:00",
     "29/03/2026 04:40:17"},
    {"Chatham every 45 min: 03:03:16 runs at 04:03:16, after 03:48:16", "Pacific/Chatham", "01/09/2026 00:03:16",
     2700, kNone, {}, "27/09/2026 02:30:00", "27/09/2026 03:48:16"},
    // Exclusions are judged where the run lands.
    {"Berlin daily, its moved run excluded", "Europe/Berlin", "01/03/2027 02:30:00", kDay,
     ne_pas_entre(3, 0, 0, 3, 59, 59), {}, "27/03/2027 12:00:00", "29/03/2027 02:30:00"},
    {"Berlin daily, its moved run let through", "Europe/Berlin", "01/03/2027 02:30:00", kDay,
     ne_pas_entre(2, 0, 0, 2, 59, 59), {}, "02/03/2027 12:00:00", "28/03/2027 03:30:00"},
    // A start the clock skips runs after the gap and keeps its time of day
    // on the days after, a new standard offset included.
    {"Berlin daily started in the skipped hour", "Europe/Berlin", "28/03/2027 02:30:00", kDay, kNone, {},
     "28/03/2027 12:00:00", "29/03/2027 02:30:00"},
    {"Moscow daily started in the hour its new standard time skipped", "Europe/Moscow", "27/03/2011 02:30:00", kDay,
     kNone, {}, "27/03/2011 12:00:00", "28/03/2011 02:30:00"},
    // Backward changes: nothing is skipped, the repeated hour runs once.
    {"Lord Howe every 10 min, back in March", "Australia/Lord_Howe", "01/03/1996 00:00:00", 600, kNone, {},
     "31/03/1996 01:59:59", "31/03/1996 02:00:00"},
    {"Paris daily 02:30 on the autumn change", "Europe/Paris", "01/10/2006 02:30:00", kDay, kNone, {},
     "28/10/2006 12:00:00", "29/10/2006 02:30:00"},
    {"Sydney every 10 min, back in April", "Australia/Sydney", "01/03/2006 00:00:00", 600, kNone, {},
     "02/04/2006 02:55:00", "02/04/2006 03:00:00"},
    {"Sao Paulo daily 23:30, back at midnight", "America/Sao_Paulo", "01/02/2011 23:30:00", kDay, kNone, {},
     "19/02/2011 12:00:00", "19/02/2011 23:30:00"},
    // A day skipped whole: a summer time spanning a change of standard
    // offset keeps its wall clock, so nothing is lost.
    {"Apia daily 10:00 after the skipped day", "Pacific/Apia", "01/12/2011 10:00:00", kDay, kNone, {},
     "31/12/2011 12:00:00", "01/01/2012 10:00:00"},
    {"Apia daily 10:00 over the skipped day", "Pacific/Apia", "01/12/2011 10:00:00", kDay, kNone, {},
     "29/12/2011 12:00:00", "31/12/2011 10:00:00"},
    {"Apia daily 10:00 started the day after the skipped day", "Pacific/Apia", "31/12/2011 10:00:00", kDay, kNone,
     {}, "31/12/2011 11:00:00", "01/01/2012 10:00:00"},
    {"Apia daily 10:00 started on the skipped day", "Pacific/Apia", "30/12/2011 10:00:00", kDay, kNone, {},
     "31/12/2011 11:00:00", "01/01/2012 10:00:00"},
    {"Apia every second, holidays over the skipped day", "Pacific/Apia", "01/12/2011 00:00:00", 1, kNone,
     {"29/12/2011", "30/12/2011", "31/12/2011"}, "29/12/2011 12:00:00", "01/01/2012 00:00:00"},
    // Only a run moved out of the span by a change is let through: the
    // summer time of 2010 begins at midnight; that of 2018 began from
    // standard time at +00, so its 00:30 reads 00:30 until +01 becomes
    // standard time in October, and 01:30 from then on.
    {"Casablanca daily 00:30, span 23:00-00:59:59", "Africa/Casablanca", "20/08/2009 00:30:00", kDay,
     ne_pas_entre(23, 0, 0, 0, 59, 59), {}, "20/08/2009 12:00:00", "02/05/2010 01:30:00"},
    {"Casablanca daily 00:30 in the summer of 2018", "Africa/Casablanca", "20/08/2009 00:30:00", kDay,
     ne_pas_entre(23, 0, 0, 0, 59, 59), {}, "01/08/2018 12:00:00", "29/10/2018 01:30:00"},
    // A start in that summer time is read on the same wall clock as its runs,
    // whatever standard time lies nearest it.
    {"Casablanca daily 00:30 started in the summer of 2018", "Africa/Casablanca", "01/09/2018 00:30:00", kDay, kNone,
     {}, "01/09/2018 01:00:00", "02/09/2018 00:30:00"},
};

std::vector<const char*> SundaysOfTenYears() {
  static std::vector<std::string> days;
  if (days.empty()) {
    for (int day = 0; day < 3700; day += 7) {
      const CTime t(2006, 1, 1 + day, 12, 0, 0, -1);  // 1 January 2006 was a Sunday
      days.push_back(t.Format("%d/%m/%Y").GetString());
    }
  }
  std::vector<const char*> texts;
  for (const std::string& day : days) texts.push_back(day.c_str());
  return texts;
}

void ExpectRuns(const RuleCase& c) {
  ScopedTz zone(c.zone);
  CTaskConfig task = TaskFrom(c.start, EverySeconds(c.period), Excluding(c.hours, c.week));
  for (const char* holiday : c.holidays) AddHoliday(task, holiday);
  const CTime now = Local(c.now);
  const int expected = c.runs_at ? static_cast<int>(Seconds(now, Local(c.runs_at))) : 0;
  EXPECT_EQ(task.GetAddedFreeTime(1, now), expected) << c.name;
}

TEST(WallClockRule, RunsNeverEarlyAndNeverDroppedAcrossClockChanges) {
  for (const RuleCase& c : kRuleCases) {
    if (!ScopedTz::Known(c.zone)) continue;
    ExpectRuns(c);
  }
}

TEST(WallClockRule, SundaysThatAreAllHolidaysLeaveNoRun) {
  ExpectRuns({"Sundays only, each a holiday", "Europe/Paris", "01/01/2006 00:00:00", 1, kNone, SundaysOfTenYears(),
              "02/01/2006 12:00:00", nullptr, semaine(1, 1, 1, 1, 1, 1, 0)});
}

// The zone's transitions as the time-zone layer finds them, against the
// clock looked at every hour and, where it changed, every second.
TEST(WallClockRule, ClockChangesAreFoundToTheSecond) {
  const char* const zones[] = {"Europe/Paris", "Australia/Lord_Howe", "Pacific/Chatham", "Pacific/Apia",
                               "Africa/Casablanca"};
  for (const char* zone_name : zones) {
    if (!ScopedTz::Known(zone_name)) continue;
    ScopedTz zone(zone_name);
    zrsched::SettleLocalZone();
    const int64_t from = Local("01/01/2011 00:00:00").GetTime();
    const int64_t until = from + 400 * int64_t{kDay};
    std::vector<int64_t> by_hour;
    for (int64_t t = from; t < until; t += 3600) {
      if (!(zrsched::SettledClockSettingAt(t + 3600) == zrsched::SettledClockSettingAt(t))) {
        int64_t change = t + 1;
        while (zrsched::SettledClockSettingAt(change) == zrsched::SettledClockSettingAt(t)) ++change;
        by_hour.push_back(change);
      }
    }
    std::vector<int64_t> found;
    for (int64_t t = from;;) {
      const std::optional<int64_t> change = zrsched::SettledClockChangeAfter(t, until);
      if (!change) break;
      found.push_back(*change);
      EXPECT_EQ(zrsched::SettledClockChangeBefore(*change + 3600, *change - 3600), change) << zone_name;
      t = *change;
    }
    EXPECT_EQ(found, by_hour) << zone_name;
    EXPECT_FALSE(zrsched::SettledClockChangeBefore(from + 3600, from).has_value()) << zone_name;
  }
}

}  // namespace
