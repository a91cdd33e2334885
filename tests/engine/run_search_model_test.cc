#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "platform/time_zone.h"
#include "support/calendar_fields.h"
#include "zrsched/sched_config.h"

using namespace engine_test;
using zrsched::ClockSetting;
using zrsched::SettledClockSettingAt;

// The intra-day search against a model of its rule that tests every
// occurrence in turn: the wall clock of each instant worked out from the
// zone's periods found every six hours, every occurrence's run found from
// it, and every run tested with Exclusion.

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kHour = 3600;

// The local clock over a window, one period of one setting after another,
// each with its daylight-saving amount.
class ModelClock {
 public:
  ModelClock(int64_t from, int64_t to) {
    zrsched::SettleLocalZone();
    periods_.push_back({from - 400 * kDay, SettledClockSettingAt(from - 400 * kDay), 0});
    for (int64_t t = from - 400 * kDay; t < to + 400 * kDay; t += 6 * 3600) {
      if (SettledClockSettingAt(t + 6 * 3600) == periods_.back().setting) continue;
      int64_t same = t;
      int64_t other = t + 6 * 3600;
      while (other - same > 1) {
        const int64_t middle = (same + other) / 2;
        (SettledClockSettingAt(middle) == periods_.back().setting ? same : other) = middle;
      }
      periods_.push_back({other, SettledClockSettingAt(other), 0});
    }
    for (size_t i = 0; i < periods_.size(); ++i) periods_[i].amount = AmountOf(i);
  }

  int64_t WallClock(int64_t t) const { return t + periods_[IndexAt(t)].amount; }

  // The wall clock of a clock reading (seconds of its fields read as UTC):
  // the reading less the standard offset of the first period showing it,
  // or, for a reading a forward change skips, of the period after the gap.
  int64_t WallClockOfReading(int64_t reading) const {
    std::optional<size_t> first;
    for (size_t i = 0; i < periods_.size() && !first; ++i) {
      if (IndexAt(reading - periods_[i].setting.utc_offset) == i) first = i;
    }
    for (size_t i = 1; i < periods_.size() && !first; ++i) {
      if (reading >= periods_[i].begins + periods_[i - 1].setting.utc_offset &&
          reading < periods_[i].begins + periods_[i].setting.utc_offset) {
        first = i;
      }
    }
    if (!first) {
      ADD_FAILURE() << "no wall clock for reading " << reading;
      return reading;
    }
    return reading - (periods_[*first].setting.utc_offset - periods_[*first].amount);
  }

  // The first instant whose wall clock shows `wall`, or, in a gap, the
  // instant it names with the amount before the gap.
  int64_t RunOf(int64_t wall) const {
    std::optional<int64_t> first;
    for (size_t i = 0; i < periods_.size(); ++i) {
      const int64_t t = wall - periods_[i].amount;
      if (IndexAt(t) == i && (!first || t < *first)) first = t;
    }
    if (first) return *first;
    for (size_t i = 1; i < periods_.size(); ++i) {
      const int64_t gap_from = periods_[i].begins + periods_[i - 1].amount;
      const int64_t gap_to = periods_[i].begins + periods_[i].amount;
      if (gap_from <= wall && wall < gap_to) return wall - periods_[i - 1].amount;
    }
    ADD_FAILURE() << "no run for wall clock " << wall;
    return wall;
  }

 private:
  struct Period {
    int64_t begins;
    ClockSetting setting;
    int64_t amount;
  };

  size_t IndexAt(int64_t t) const {
    size_t i = 0;
    while (i + 1 < periods_.size() && periods_[i + 1].begins <= t) ++i;
    return i;
  }

  // Daylight time reads ahead of the standard time it began from, or else
  // of the one it gives way to, or else by an hour.
  int64_t AmountOf(size_t i) const {
    const ClockSetting& setting = periods_[i].setting;
    if (!setting.daylight) return 0;
    if (i > 0 && !periods_[i - 1].setting.daylight) return setting.utc_offset - periods_[i - 1].setting.utc_offset;
    if (i + 1 < periods_.size() && !periods_[i + 1].setting.daylight) {
      return setting.utc_offset - periods_[i + 1].setting.utc_offset;
    }
    return 3600;
  }

  std::vector<Period> periods_;
};

// The model's next run at or after now and not after last, tested
// occurrence by occurrence.
std::optional<int64_t> ModelRun(const CTaskConfig& task, const ModelClock& clock, int64_t now, int64_t last) {
  const CTime start = Local(task.DateHour.GetString());
  if (now < start.GetTime() && task.Exclusion(start) == 0) return start.GetTime();
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  std::sscanf(task.DateHour.GetString(), "%d/%d/%d %d:%d:%d", &day, &month, &year, &hour, &minute, &second);
  const int64_t start_wall =
      clock.WallClockOfReading(zrsched::SecondsOfUtcFields(CalendarFields(year, month, day, hour, minute, second)));
  const int64_t period = task.Freq.GetSec();
  std::optional<int64_t> best;
  // A run lies within a few hours of its wall clock.
  constexpr int64_t kNear = 4 * 3600;
  for (int64_t k = std::max<int64_t>(1, (clock.WallClock(now) - kNear - start_wall) / period);; ++k) {
    const int64_t wall = start_wall + k * period;
    if (wall > clock.WallClock(last) + kNear || (best && wall > *best + kNear)) break;
    const int64_t run = clock.RunOf(wall);
    if (run < now || run > last || (best && run >= *best)) continue;
    if (task.Exclusion(CTime(static_cast<__time32_t>(run))) == 0) best = run;
  }
  return best;
}

// The engine's run matches the model's within its window, and lies past
// the window when the model finds none.
void ExpectModelRun(const CTaskConfig& task, const ModelClock& clock, CTime now, int64_t last,
                    const std::string& what) {
  const int seconds = task.GetAddedFreeTime(1, now);
  const std::optional<int64_t> model = ModelRun(task, clock, now.GetTime(), last);
  if (model) {
    EXPECT_EQ(int64_t{now.GetTime()} + seconds, *model) << what;
  } else {
    EXPECT_TRUE(seconds == 0 || int64_t{now.GetTime()} + seconds > last) << what << ": " << seconds;
  }
}

std::string LocalText(int64_t t) {
  return CTime(static_cast<__time32_t>(t)).Format("%d/%m/%Y %H:%M:%S").GetString();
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

// Instants, found a week at a time, at which the zone first takes a clock
// setting it has not had since 1970: the first daylight-saving change and
// every change of standard offset. At most two from each end of the range.
std::vector<int64_t> NewClockSettings() {
  zrsched::SettleLocalZone();
  std::vector<ClockSetting> seen;
  std::vector<int64_t> changes;
  for (int64_t week = 0; week < INT_MAX - 7 * kDay; week += 7 * kDay) {
    const ClockSetting setting = SettledClockSettingAt(week);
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
};

// Tasks whose every occurrence in step with the start's clock is excluded,
// so that only a clock change can let one through.
const PatternCase kFullyExcludedPatterns[] = {
    {7 * kDay, "10:00:00", ne_pas_entre(10, 0, 0, 10, 15, 0), NoWeekDays()},
    {7 * kDay, "02:30:00", ne_pas_entre(2, 30, 0, 2, 45, 0), NoWeekDays()},
    {kDay, "10:00:00", ne_pas_entre(9, 30, 0, 10, 0, 0), NoWeekDays()},
    {kDay, "02:30:00", ne_pas_entre(2, 0, 0, 2, 30, 0), NoWeekDays()},
    {kDay, "00:30:00", ne_pas_entre(23, 0, 0, 0, 59, 59), NoWeekDays()},
    {3 * kDay, "02:30:00", ne_pas_entre(2, 30, 0, 3, 0, 0), NoWeekDays()},
    {8 * 3600, "00:00:00", ne_pas_entre(16, 0, 0, 8, 0, 0), NoWeekDays()},
    {5400, "00:45:00", ne_pas_entre(0, 0, 0, 23, 0, 0), semaine()},
};

// A start a month before the change, at the pattern's time of day.
std::string StartBefore(int64_t change, const char* time_of_day) {
  return CTime(static_cast<__time32_t>(change - 30 * kDay)).Format("%d/%m/%Y ").GetString() + std::string(time_of_day);
}

TEST(RunSearchModel, AgreesWithTestingEveryOccurrenceInEverySystemZone) {
  const std::vector<std::string> zones = SystemZones();
  if (zones.empty()) GTEST_SKIP() << "no time-zone database";
  int cases = 0;
  for (const std::string& zone : zones) {
    ScopedTz scoped(zone.c_str());
    for (int64_t change : NewClockSettings()) {
      const ModelClock clock(change - 31 * kDay, change + 31 * kDay);
      for (const PatternCase& c : kFullyExcludedPatterns) {
        const std::string start = StartBefore(change, c.time_of_day);
        const CTaskConfig task = TaskFrom(start.c_str(), EverySeconds(c.period), Excluding(c.hours, c.week));
        const CTime now = Local(start.c_str()) + CTimeSpan(3600);
        ++cases;
        ExpectModelRun(task, clock, now, std::min<int64_t>(change + 30 * kDay, INT_MAX),
                       zone + " from " + start + " every " + std::to_string(c.period));
      }
    }
  }
  std::printf("%d cases in %zu zones\n", cases, zones.size());
}

// The first clock changes from 2010 on, found an hour at a time.
std::vector<int64_t> ChangesFrom2010(size_t count) {
  zrsched::SettleLocalZone();
  std::vector<int64_t> changes;
  for (int64_t hour = 1262304000; hour < INT_MAX - 3600 && changes.size() < count; hour += 3600) {
    if (!(SettledClockSettingAt(hour) == SettledClockSettingAt(hour + 3600))) changes.push_back(hour + 3600);
  }
  return changes;
}

// Short periods, excluded days and spans reaching over the change, holidays
// on and around its day, searched from moments before, inside and after
// the gap or the repeated stretch, in zones whose clocks change by an hour,
// half an hour, two hours, at midnight, at 02:45, backwards from summer
// time, for good, or skip a whole day.
TEST(RunSearchModel, RunsAroundClockChangesAgreeWithTestingEveryOccurrence) {
  const char* const zones[] = {"Europe/Paris",     "America/New_York",  "Australia/Sydney", "Australia/Lord_Howe",
                               "Pacific/Chatham",  "America/Sao_Paulo", "Europe/Dublin",    "Antarctica/Troll",
                               "America/Caracas",  "Europe/Moscow",     "Pacific/Apia",     "Africa/Casablanca"};
  struct Exclusions {
    ne_pas_entre hours;
    semaine week;
    std::vector<int64_t> holidays;  // days from the change's
  };
  const Exclusions exclusions[] = {
      {ne_pas_entre(), NoWeekDays(), {}},
      {ne_pas_entre(22, 0, 0, 6, 0, 0), NoWeekDays(), {}},
      {ne_pas_entre(1, 0, 0, 3, 29, 59), NoWeekDays(), {}},
      {ne_pas_entre(2, 0, 0, 2, 59, 59), NoWeekDays(), {}},
      {ne_pas_entre(3, 0, 0, 3, 59, 59), NoWeekDays(), {}},
      {NoHours(), semaine(), {}},
      {NoHours(), NoWeekDays(), {-1, 0, 1}},
      {NoHours(), NoWeekDays(), {0}},
      {ne_pas_entre(0, 0, 0, 0, 0, 7200), NoWeekDays(), {}},
      {ne_pas_entre(0xFFFFFFFFu, 30, 0, 2, 0, 0), NoWeekDays(), {}},
  };
  const unsigned periods[] = {300, 600, 2700, 3600, 5400, 86400};
  const int64_t nows_from_change[] = {-4 * 3600, -1, 600, 3599, 5400};
  for (const char* zone : zones) {
    if (!ScopedTz::Known(zone)) continue;
    ScopedTz scoped(zone);
    for (int64_t change : ChangesFrom2010(3)) {
      const ModelClock clock(change - 2 * kDay, change + 2 * kDay);
      for (const Exclusions& e : exclusions) {
        for (unsigned period : periods) {
          for (const char* time_of_day : {"00:00:00", "00:07:30"}) {
            const std::string start = LocalText(change - kDay).substr(0, 11) + time_of_day;
            CTaskConfig task = TaskFrom(start.c_str(), EverySeconds(period), Excluding(e.hours, e.week));
            for (int64_t days : e.holidays) {
              AddHoliday(task, task.GetDateFromTime(CTime(static_cast<__time32_t>(change + days * kDay))));
            }
            for (int64_t from_change : nows_from_change) {
              const CTime now(static_cast<__time32_t>(change + from_change));
              ExpectModelRun(task, clock, now, change + kDay,
                             std::string(zone) + " from " + start + " every " + std::to_string(period) + " at " +
                                 LocalText(now.GetTime()));
            }
          }
        }
      }
    }
  }
}

// The clock reading of instant.
int64_t ReadingAt(int64_t instant) { return instant + SettledClockSettingAt(instant).utc_offset; }

// A clock reading (seconds of its fields read as UTC) as a start's text.
std::string ReadingText(int64_t reading) {
  struct tm fields;
  zrsched::UtcClockFields(reading, &fields);
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &fields);
  return text;
}

// Starts whose reading a forward change skips, in the middle of the gap:
// summer times, a new standard offset, a day skipped whole.
TEST(RunSearchModel, StartsTheClockSkipsAgreeWithTheModel) {
  const char* const zones[] = {"Europe/Paris",  "Australia/Lord_Howe", "Antarctica/Troll", "America/Santiago",
                               "Europe/Moscow", "America/Caracas",     "Asia/Pyongyang",   "Pacific/Apia",
                               "Africa/Casablanca"};
  for (const char* zone : zones) {
    if (!ScopedTz::Known(zone)) continue;
    ScopedTz scoped(zone);
    for (int64_t change : ChangesFrom2010(6)) {
      const int64_t gap = ReadingAt(change) - ReadingAt(change - 1) - 1;
      if (gap <= 0) continue;
      const std::string start = ReadingText(ReadingAt(change - 1) + 1 + gap / 2);
      const ModelClock clock(change - 2 * kDay, change + 3 * kDay);
      for (unsigned period : {2700u, 86400u}) {
        const CTaskConfig task = TaskFrom(start.c_str(), EverySeconds(period), NothingExcluded());
        for (const int64_t from_change : {-kHour, kHour / 2, 3 * kHour, kDay + 1}) {
          const CTime now(static_cast<__time32_t>(change + from_change));
          ExpectModelRun(task, clock, now, change + 2 * kDay,
                         std::string(zone) + " from " + start + " every " + std::to_string(period) + " at " +
                             LocalText(now.GetTime()));
        }
      }
    }
  }
}

// Random tasks near random clock changes of zones with unusual changes:
// periods from a minute to three days, random spans, week days and
// holidays, now within three days of a change.
TEST(RunSearchModel, RandomTasksNearClockChangesAgreeWithTheModel) {
  const char* const zones[] = {"Europe/Paris",    "Australia/Lord_Howe", "Pacific/Chatham", "Pacific/Apia",
                               "Africa/Casablanca", "Antarctica/Troll",  "America/Santiago", "Asia/Tehran"};
  std::mt19937 random(31);
  auto between = [&random](int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high)(random);
  };
  for (const char* zone : zones) {
    if (!ScopedTz::Known(zone)) continue;
    ScopedTz scoped(zone);
    const std::vector<int64_t> changes = ChangesFrom2010(12);
    for (int i = 0; i < 150; ++i) {
      const int64_t change = changes[static_cast<size_t>(between(0, static_cast<int64_t>(changes.size()) - 1))];
      const int64_t now = change + between(-3 * kDay, 3 * kDay);
      const std::string start = LocalText(now - between(0, 200 * kDay));
      const unsigned period = static_cast<unsigned>(between(60, 3 * kDay));
      const unsigned from = static_cast<unsigned>(between(0, kDay - 1));
      const unsigned to = static_cast<unsigned>(between(0, kDay - 1));
      const ne_pas_entre hours = between(0, 3) == 0 ? NoHours() : ne_pas_entre(0, 0, from, 0, 0, to);
      const auto day = [&between] { return static_cast<unsigned>(between(0, 3) == 0); };
      const semaine week(day(), day(), day(), day(), day(), day(), 0);
      CTaskConfig task = TaskFrom(start.c_str(), EverySeconds(period), Excluding(hours, week));
      for (int64_t holidays = between(0, 3); holidays > 0; --holidays) {
        AddHoliday(task, task.GetDateFromTime(CTime(static_cast<__time32_t>(now + between(-kDay, 4 * kDay)))));
      }
      const ModelClock clock(now - 2 * kDay, now + 6 * kDay);
      ExpectModelRun(task, clock, CTime(static_cast<__time32_t>(now)), now + 5 * kDay,
                     std::string(zone) + " from " + start + " every " + std::to_string(period) + " at " +
                         LocalText(now) + " span " + std::to_string(from) + "-" + std::to_string(to));
    }
  }
}

// Zones whose clock changes on the day the hours test lays every span on
// (1 January, 00:30 forward to 01:30, or 01:30 back to 00:30): spans read
// across the change, tested on days with and without one.
TEST(RunSearchModel, SpansLaidOnATestDayWithAClockChange) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows takes zones by name only";
#endif
  const ne_pas_entre spans[] = {ne_pas_entre(0, 0, 0, 1, 0, 0),   ne_pas_entre(0, 40, 0, 0, 50, 0),
                                ne_pas_entre(23, 0, 0, 0, 45, 0), ne_pas_entre(1, 0, 0, 2, 0, 0),
                                ne_pas_entre(0, 30, 0, 1, 29, 59)};
  for (const char* zone : {"AAA-1BBB,J1/0:30,J365/23", "AAA-1BBB,J200/2,J1/1:30"}) {
    ScopedTz scoped(zone);
    for (const char* day : {"10/03/2006", "31/12/2005"}) {
      const std::string start = std::string(day) + " 00:05:00";
      const int64_t from = Local(start.c_str()).GetTime();
      const ModelClock clock(from, from + 3 * kDay);
      for (const ne_pas_entre& span : spans) {
        const CTaskConfig task = TaskFrom(start.c_str(), EverySeconds(600), Excluding(span));
        for (int64_t hours = 1; hours < 48; hours += 5) {
          const CTime now(static_cast<__time32_t>(from + hours * 3600));
          ExpectModelRun(task, clock, now, from + 3 * kDay,
                         std::string(zone) + " at " + LocalText(now.GetTime()) + " span from " +
                             std::to_string(span.fromHour) + ":" + std::to_string(span.fromMinute));
        }
      }
    }
  }
}

// Holiday entries count only as their exact date text: entries in other
// forms, or naming no real day, exclude nothing; runs of consecutive days
// are passed whole.
TEST(RunSearchModel, HolidayEntriesCountOnlyAsTheirExactText) {
  ScopedTz zone("Europe/Paris");
  const char* const entries[] = {"5/3/2006",   "05/03/06",   "05-03-2006", "05/03/2006 ", "31/02/2006", "00/03/2006",
                                 "29/02/2006", "06/13/2006", "07/03/2006", "08/03/2006",  "09/03/2006", "29/02/2008",
                                 "11/03/2006", "",           "12/03/02006", "26/03/2006", "27/03/2006"};
  const int64_t last = Local("01/04/2006 00:00:00").GetTime();
  const ModelClock clock(Local("20/02/2006 00:00:00").GetTime(), last);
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
      for (CTime now = Local("20/02/2006 11:00:00"); now.GetTime() < last; now += CTimeSpan(5 * 3600 + 7)) {
        ExpectModelRun(task, clock, now, last,
                       "every " + std::to_string(period) + " at " + LocalText(now.GetTime()) +
                           (global ? " (scheduler-wide)" : ""));
      }
      CTaskConfig::s_pSchedConfig = previous;
    }
  }
}

}  // namespace
