#pragma once

// The records that describe a task's schedule: how often it runs
// (FREQUENCE) and when it must not (EXCLUSIONS). Plain value types; every
// numeric member is an unsigned 32-bit number and a flag counts as set only
// when it equals 1.

#include "zrsched/cstring.h"
#include "zrsched/cstring_collections.h"
#include "zrsched/ctime.h"
#include "zrsched/export.h"

// Intra-day repetition period.
struct ZRSCHED_API repeter_jour {
  unsigned days;
  unsigned hours;
  unsigned minutes;
  unsigned seconds;

  repeter_jour();
  repeter_jour(unsigned days, unsigned hours, unsigned minutes, unsigned seconds);

  // The period in seconds, in unsigned 32-bit arithmetic.
  unsigned GetSec() const;
  // 1 if any member is non-zero.
  int IsRepeter_jour() const;
};

// Monthly repetition period.
struct ZRSCHED_API repeter_mois {
  unsigned months;

  repeter_mois();
  explicit repeter_mois(unsigned months);

  unsigned GetMois() const;
  int IsRepeter_mois() const;
};

// Frequency types, as GetFreqType numbers them.
enum : unsigned {
  FREQ_ONCE = 0,
  FREQ_DAY_REPEAT = 1,
  FREQ_MONTH_REPEAT = 2,
  FREQ_AT_STARTUP = 3,
  FREQ_NONE = 0xFFFFFFFFu,
};

class ZRSCHED_API FREQUENCE {
 public:
  unsigned onceFlag;
  unsigned startupFlag;
  repeter_jour dayRepeat;
  repeter_mois monthRepeat;

  // Once, at the start date and time.
  FREQUENCE();
  FREQUENCE(unsigned onceFlag, unsigned startupFlag, repeter_jour dayRepeat, repeter_mois monthRepeat);

  int IsChaqueDemarage() const;
  unsigned GetSec() const;
  unsigned GetMois() const;
  // The first that holds: once (0), a day repetition (1), a month
  // repetition (2), at each start-up (3); else FREQ_NONE.
  unsigned GetFreqType() const;
};

// An excluded span of the day, both ends included. When the from-time is
// later than the to-time the span crosses midnight; equal times exclude
// nothing.
struct ZRSCHED_API ne_pas_entre {
  unsigned fromHour;
  unsigned fromMinute;
  unsigned fromSecond;
  unsigned toHour;
  unsigned toMinute;
  unsigned toSecond;

  ne_pas_entre();
  ne_pas_entre(unsigned fromHour, unsigned fromMinute, unsigned fromSecond, unsigned toHour, unsigned toMinute,
               unsigned toSecond);

  // 1 if the local time of day of t lies in the span.
  int CheckOutHour(CTime t) const;
};

// Excluded week days; by default Saturday and Sunday.
struct ZRSCHED_API semaine {
  unsigned monday;
  unsigned tuesday;
  unsigned wednesday;
  unsigned thursday;
  unsigned friday;
  unsigned saturday;
  unsigned sunday;

  semaine();
  semaine(unsigned monday, unsigned tuesday, unsigned wednesday, unsigned thursday, unsigned friday,
          unsigned saturday, unsigned sunday);

  // day numbered 1 = Sunday ... 7 = Saturday; 1 if that day is excluded.
  // Any other number gives 0.
  int CheckOutDay(unsigned day) const;
};

// A list of date texts ("dd/mm/yyyy"), in insertion order, duplicates kept.
// It is a CStringList: callers add, walk and remove entries with the list's
// own calls.
struct ZRSCHED_API strListDate : public CStringList {
  strListDate();
  strListDate(const strListDate& other);
  strListDate& operator=(const strListDate& other);
  ~strListDate();

  // Replaces the entries by copies of source's; a null source changes nothing.
  void InitList(CStringList* source);
  // 1 if an entry equals date byte for byte; 0 for an empty date.
  int CheckDate(CString date) const;
};

class ZRSCHED_API EXCLUSIONS {
 public:
  ne_pas_entre Hours;
  semaine Week;
  strListDate Fetes;

  // Week-ends excluded, no hours, no holidays.
  EXCLUSIONS();
  EXCLUSIONS(ne_pas_entre Hours, semaine Week, strListDate Fetes);
  EXCLUSIONS(const EXCLUSIONS& other);
  EXCLUSIONS& operator=(const EXCLUSIONS& other);
  ~EXCLUSIONS();

  int CheckOutDay(unsigned day) const;
  int CheckOutHour(CTime t) const;
  int CheckFetes(CString& date) const;

  // Pointers into this record, valid while it lives.
  ne_pas_entre* GetHourStruct();
  semaine* GetWeekStruct();
  strListDate* GetFetesStruct();
};
