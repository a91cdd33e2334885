#pragma once

// Time zones, local times and tasks for the scheduling tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/scoped_tz.h"
#include "zrsched/task_config.h"

namespace engine_test {

inline const char* const kZones[] = {"Europe/Paris", "America/New_York", "Australia/Sydney", "UTC"};

// Runs each test of the suite once in every zone of kZones.
class EveryZone : public ::testing::TestWithParam<const char*> {
 protected:
  ScopedTz zone_{GetParam()};
};

inline std::string ZoneName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& ch : name) {
    if (ch == '/') ch = '_';
  }
  return name;
}

// "dd/mm/yyyy hh:mm:ss" read as local time with the daylight flag -1 (the
// earlier instant of a repeated hour).
inline CTime Local(const char* text) {
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  std::sscanf(text, "%d/%d/%d %d:%d:%d", &day, &month, &year, &hour, &minute, &second);
  return CTime(year, month, day, hour, minute, second, -1);
}

// The second pass of a reading in the hour repeated when clocks go back.
inline CTime LocalSecondPass(const char* text) { return Local(text) + CTimeSpan(3600); }

inline int64_t Seconds(CTime from, CTime to) { return (to - from).GetTotalSeconds(); }

inline semaine NoWeekDays() { return semaine(0, 0, 0, 0, 0, 0, 0); }
inline semaine EveryWeekDay() { return semaine(1, 1, 1, 1, 1, 1, 1); }
inline ne_pas_entre NoHours() { return ne_pas_entre(); }

inline EXCLUSIONS Excluding(ne_pas_entre hours, semaine week = NoWeekDays()) {
  return EXCLUSIONS(hours, week, strListDate());
}
inline EXCLUSIONS NothingExcluded() { return Excluding(NoHours()); }

inline CTaskConfig TaskFrom(const char* start, FREQUENCE frequency, EXCLUSIONS exclusions) {
  CTaskConfig task;
  task.DateHour = start;
  task.Freq = frequency;
  task.Exclus = exclusions;
  return task;
}

inline FREQUENCE EverySeconds(unsigned seconds) {
  return FREQUENCE(0, 0, repeter_jour(0, 0, 0, seconds), repeter_mois(0));
}
inline FREQUENCE EveryMonths(unsigned months) { return FREQUENCE(0, 0, repeter_jour(), repeter_mois(months)); }

inline void AddHoliday(CTaskConfig& task, const char* date) { task.Exclus.Fetes.AddTail(date); }

}  // namespace engine_test
