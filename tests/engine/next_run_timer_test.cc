#include <gtest/gtest.h>

#include "engine_test_support.h"

using namespace engine_test;

namespace {

// A timer case: the task's start and repetition, now, and the answer either
// as a count of seconds or as the local time it points to.
struct TimerCase {
  const char* start;
  FREQUENCE frequency;
  unsigned type;
  const char* now;
  const char* points_to;
  unsigned seconds;
};

unsigned Expected(const TimerCase& c) {
  if (c.points_to == nullptr) return c.seconds;
  return static_cast<unsigned>(Seconds(Local(c.now), Local(c.points_to)));
}

using NextRunTimer = EveryZone;

TEST_P(NextRunTimer, AnswersTheWorkedCases) {
  const TimerCase cases[] = {
      // Once: the start less now, wrapping to 32 bits.
      {"01/03/2006 11:00:00", FREQUENCE(), 0, "01/03/2006 10:00:00", nullptr, 3600},
      {"01/03/2006 09:59:59", FREQUENCE(), 0, "01/03/2006 10:00:00", nullptr, 4294967295u},
      // Every hour: the first occurrence strictly after now.
      {"01/03/2006 00:00:00", EverySeconds(3600), 1, "01/03/2006 02:15:00", nullptr, 2700},
      {"01/03/2006 00:00:00", EverySeconds(3600), 1, "01/03/2006 02:00:00", nullptr, 3600},
      {"01/03/2006 00:00:00", EverySeconds(3600), 1, "28/02/2006 23:00:00", nullptr, 3600},
      {"01/03/2006 00:00:00", EverySeconds(0), 1, "01/03/2006 02:15:00", nullptr, 1},
      // Every month: whole periods after now's month.
      {"15/03/2006 10:00:00", EveryMonths(1), 2, "20/05/2006 12:00:00", "15/06/2006 10:00:00", 0},
      {"15/03/2006 10:00:00", EveryMonths(1), 2, "10/05/2006 00:00:00", "15/06/2006 10:00:00", 0},
      {"15/03/2006 10:00:00", EveryMonths(2), 2, "20/04/2006 00:00:00", "15/05/2006 10:00:00", 0},
      {"15/10/2006 10:00:00", EveryMonths(2), 2, "20/11/2006 00:00:00", "15/12/2006 10:00:00", 0},
      {"15/03/2006 10:00:00", EveryMonths(1), 2, "01/03/2006 00:00:00", "15/03/2006 10:00:00", 0},
      {"15/03/2006 10:00:00", EveryMonths(0), 2, "20/05/2006 12:00:00", nullptr, 1},
      // Months counted across years.
      {"15/03/2006 10:00:00", EveryMonths(1), 2, "20/05/2007 12:00:00", "15/06/2007 10:00:00", 0},
      {"15/03/2006 10:00:00", EveryMonths(2), 2, "20/02/2007 12:00:00", "15/03/2007 10:00:00", 0},
      {"15/11/2006 10:00:00", EveryMonths(1), 2, "20/12/2006 12:00:00", "15/01/2007 10:00:00", 0},
      // Month ends and 29 February, normalised as mktime does.
      {"31/01/2006 10:00:00", EveryMonths(1), 2, "01/02/2006 00:00:00", "31/03/2006 10:00:00", 0},
      {"31/01/2006 10:00:00", EveryMonths(1), 2, "10/03/2006 00:00:00", "01/05/2006 10:00:00", 0},
      {"29/02/2008 10:00:00", EveryMonths(12), 2, "01/03/2008 00:00:00", "01/03/2009 10:00:00", 0},
      // No timer for the other types.
      {"01/03/2006 00:00:00", EverySeconds(3600), 3, "01/03/2006 02:15:00", nullptr, 1},
      {"01/03/2006 00:00:00", EverySeconds(3600), 0xFFFFFFFFu, "01/03/2006 02:15:00", nullptr, 1},
      {"01/03/2006 00:00:00", EverySeconds(3600), 7, "01/03/2006 02:15:00", nullptr, 1},
  };
  for (const TimerCase& c : cases) {
    const CTaskConfig task = TaskFrom(c.start, c.frequency, NothingExcluded());
    EXPECT_EQ(task.GetTimer(c.type, Local(c.now)), Expected(c)) << c.start << " type " << c.type << " " << c.now;
  }
}

// A start, a moment and the seconds between them that GetTimer answers,
// in one of the zones the tests run under.
struct ZoneCase {
  const char* zone;
  const char* start;
  const char* now;
  unsigned seconds;
};

TEST_P(NextRunTimer, CountsRealSecondsAcrossClockChanges) {
  // Every day from 10:00: the next real occurrence is 24 real hours on, so
  // 11:00 the day the clock goes forward and 09:00 the day it goes back.
  const ZoneCase cases[] = {
      {"Europe/Paris", "25/03/2006 10:00:00", "26/03/2006 10:30:00", 1800},
      {"America/New_York", "01/04/2006 10:00:00", "02/04/2006 10:30:00", 1800},
      {"Australia/Sydney", "28/10/2006 10:00:00", "29/10/2006 10:30:00", 1800},
      {"UTC", "25/03/2006 10:00:00", "26/03/2006 10:30:00", 84600},
      {"Europe/Paris", "28/10/2006 10:00:00", "29/10/2006 08:30:00", 1800},
      {"America/New_York", "28/10/2006 10:00:00", "29/10/2006 08:30:00", 1800},
      {"Australia/Sydney", "01/04/2006 10:00:00", "02/04/2006 08:30:00", 1800},
      {"UTC", "28/10/2006 10:00:00", "29/10/2006 08:30:00", 5400},
  };
  for (const ZoneCase& c : cases) {
    if (std::string(c.zone) != GetParam()) continue;
    const CTaskConfig daily = TaskFrom(c.start, EverySeconds(86400), NothingExcluded());
    EXPECT_EQ(daily.GetTimer(1, Local(c.now)), c.seconds) << c.start << " " << c.now;
  }
}

TEST_P(NextRunTimer, StartInTheSkippedOrRepeatedHour) {
  const ZoneCase cases[] = {
      // The skipped reading is read with the offset before the change.
      {"Europe/Paris", "26/03/2006 02:30:00", "26/03/2006 01:00:00", 5400},
      {"America/New_York", "02/04/2006 02:30:00", "02/04/2006 01:00:00", 5400},
      {"Australia/Sydney", "29/10/2006 02:30:00", "29/10/2006 01:00:00", 5400},
      {"UTC", "26/03/2006 02:30:00", "26/03/2006 01:00:00", 5400},
      // The repeated reading is its first pass.
      {"Europe/Paris", "29/10/2006 02:30:00", "29/10/2006 02:00:00", 1800},
      {"America/New_York", "29/10/2006 01:30:00", "29/10/2006 01:00:00", 1800},
      {"Australia/Sydney", "02/04/2006 02:30:00", "02/04/2006 02:00:00", 1800},
      {"UTC", "29/10/2006 02:30:00", "29/10/2006 02:00:00", 1800},
  };
  for (const ZoneCase& c : cases) {
    if (std::string(c.zone) != GetParam()) continue;
    const CTaskConfig task = TaskFrom(c.start, FREQUENCE(), NothingExcluded());
    EXPECT_EQ(task.GetTimer(0, Local(c.now)), c.seconds) << c.start;
  }
}

TEST_P(NextRunTimer, EmptyDateHourStartsAtTimeMinusOne) {
  const CTaskConfig task;
  const CTime now = Local("01/03/2006 10:00:00");
  EXPECT_EQ(task.GetTimer(0, now), static_cast<unsigned>(-1 - int64_t{now.GetTime()}));
}

INSTANTIATE_TEST_SUITE_P(Zones, NextRunTimer, ::testing::ValuesIn(kZones), ZoneName);

}  // namespace
