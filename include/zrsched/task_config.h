#pragma once

// CTaskConfig: one scheduled task: what to start, as whom, from when, how
// often (Freq) and when not (Exclus), and what was recorded of its last run.
// A plain value class. Only the scheduling members give DateHour, Freq,
// Exclus and GlobalHolidaysFlag a meaning; every other value is kept as set.

#include <cstdint>

#include "zrsched/cstring.h"
#include "zrsched/ctime.h"
#include "zrsched/export.h"
#include "zrsched/sched_config.h"
#include "zrsched/schedule_records.h"

class ZRSCHED_API CTaskConfig {
 public:
  // Every argument is stored into the member of the same name; LastRunTime
  // and LastRunValue take their defaults.
  CTaskConfig(CString Name, unsigned IsScript, CString Path, CString ArgLine, CString Dir, unsigned IsInteractive,
              unsigned IsActive, CString DateHour, FREQUENCE Freq, CString SpecUserName, CString SpecUserDom,
              CString SpecUserPass, unsigned CurrSession, unsigned WndMode, unsigned Lance, unsigned WaitTime,
              unsigned ScriptRap, unsigned ScriptTypeRap, unsigned ScriptModeRap, CString ScriptName,
              EXCLUSIONS Exclus, unsigned ScreenSaver, unsigned GlobalHolidaysFlag);
  // Name "TASK", Path and Dir ".\", active, current session 1, window mode 1,
  // screen saver 1, once, week-ends excluded; every other value 0 or empty.
  CTaskConfig();
  // Copies every member, the last-run members included.
  CTaskConfig(const CTaskConfig& other);
  CTaskConfig& operator=(const CTaskConfig& other);
  ~CTaskConfig();

  CString GetName() const;
  void SetName(CString value);
  unsigned GetIsRob() const;
  void SetIsScript(unsigned value);
  CString GetStrIsScript() const;
  CString GetPath() const;
  void SetPath(CString value);
  CString GetArgLine() const;
  void SetArgLine(CString value);
  CString GetDir() const;
  void SetDir(CString value);
  unsigned GetIsInteractive() const;
  void SetIsInteractive(unsigned value);
  CString GetStrIsInter() const;
  unsigned GetIsActive() const;
  void SetIsActive(unsigned value);
  CString GetStrIsActive() const;
  CString GetDateHour() const;
  void SetDateHour(CString value);

  FREQUENCE& GetFreq();
  // The pointer setters copy the record; a null pointer changes nothing.
  void SetFreq(FREQUENCE* value);
  EXCLUSIONS& GetExclus();
  void SetExclus(EXCLUSIONS* value);
  void SetHours(ne_pas_entre* value);
  void SetWeek(semaine* value);

  CString GetSpecUser() const;
  void SetSpecUserName(CString value);
  CString GetSpecDom() const;
  void SetSpecUserDom(CString value);
  CString GetSpecPass() const;
  void SetSpecUserPass(CString value);
  unsigned GetCurrSession() const;
  void SetCurrSession(unsigned value);
  CString GetStrCurrSess() const;
  unsigned GetWindMode() const;
  void SetWndMode(unsigned value);
  CString GetStrWndMode() const;
  unsigned GetLanceTask() const;
  void SetLance(unsigned value);
  CString GetStrLance() const;
  unsigned GetWaitFinish() const;
  void SetWaitTime(unsigned value);
  CString GetStrWaitTime() const;
  unsigned GetRap() const;
  void SetScriptRap(unsigned value);
  CString GetScrRap() const;
  unsigned GetTypeRap() const;
  void SetScriptTypeRap(unsigned value);
  CString GetScrTypeRap() const;
  unsigned GetModeRap() const;
  void SetScriptModeRap(unsigned value);
  CString GetScrModeRap() const;
  CString GetScrName() const;
  void SetScriptName(CString value);
  unsigned GetScreenSaver() const;
  void SetScreenSaver(unsigned value);
  CString GetStrScreenSaver() const;
  unsigned GetGlobalHolidaysFlag() const;
  void SetGlobalHolidaysFlag(unsigned value);
  CString GetStrGlobalHolidaysFlag() const;
  // Reads the text as atoi does (0 when it has no leading digits).
  void SetGlobalHolidaysFlagFromString(CString value);

  // The holiday list's text form: each entry of Exclus.Fetes followed by the
  // byte 0xA0.
  void GetFeteDate(CString& text);
  // Rebuilds Exclus.Fetes from its text form; an empty text keeps the list.
  void SetFeteDate(CString text);

  // Scheduling. The start time S of the task is its DateHour read with the
  // daylight flag -1 (the time -1 for an empty DateHour). None of these
  // change the task. A "wall-clock" time is a time rebuilt from its local
  // fields with the daylight flag 0, so that two of them differ by the
  // difference of their clock readings.

  // The start-time fields of DateHour ("dd/mm/yyyy hh:mm[:ss]"), each read
  // as atoi reads its fixed characters; a missing piece gives 0.
  void GetSetTime(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
  // The local date of t as "dd/mm/yyyy".
  CString GetDateFromTime(CTime t) const;
  // 1 if the task must not run at t: its week day or time of day is
  // excluded, or its date is a holiday (the task's own list, or the
  // scheduler-wide one when GlobalHolidaysFlag is set). A test that needs
  // the scheduler-wide list while s_pSchedConfig is null creates it, once
  // however many threads test at the same moment.
  int Exclusion(CTime t) const;
  // 1 if no hours of the day are excluded (the span's ends are equal).
  int IsExclusionHours() const;
  // Compares S with b (and a): mode -1 a <= S <= b, 0 S <= b, 1 S == b,
  // 2 and 3 S >= b; any other mode gives 0.
  int OKDate(int mode, CTime a, CTime b) const;
  // 1 if S >= t.
  int DateAfterNow(CTime t) const;
  // 1 if t is exactly an occurrence of the monthly repetition: a whole
  // number of periods of months after the start month, counted across
  // years, on the start's day and time of day.
  int OKRepeterMois(CTime t) const;
  // 1 if the wall-clock time of t lies a whole number of periods after the
  // start's wall-clock time.
  int OKRepeterJour(CTime t) const;
  int IsChaqueDemarage() const;
  // Seconds from now to the next due time for a frequency type (0 once,
  // 1 repetition in seconds, 2 repetition in months), ignoring exclusions,
  // as an unsigned 32-bit number (a due time before now wraps to a large
  // number). Any other type gives 1.
  unsigned GetTimer(unsigned type, CTime now) const;
  // Seconds from now to the next occurrence of the repetition (type 1 or 2)
  // that Exclusion allows; 1 for a monthly occurrence already passed in
  // now's month. 0 for any other type, a zero period, or when no allowed
  // occurrence lies within ten years of now (or of the start, if later);
  // -1 if the search fails for want of memory.
  int GetAddedFreeTime(int type, CTime now) const;
  // The first of the seven days from the start date whose time, just after
  // the excluded span of the day (midnight without one), the task's week
  // days, hours and own holidays allow; message is emptied. When the whole
  // week is excluded, message is "Error" and the result is S.
  CTime GetFreeTime(CString& message) const;

  // The scheduler-wide settings whose holiday list applies to tasks with
  // GlobalHolidaysFlag set; null until first needed. A caller may set it
  // first. The library never frees it.
  static CSchedConfig* s_pSchedConfig;

  CString Name;
  unsigned IsScript;
  CString Path;
  CString ArgLine;
  CString Dir;
  unsigned IsInteractive;
  unsigned IsActive;
  CString DateHour;
  FREQUENCE Freq;
  CString SpecUserName;
  CString SpecUserDom;
  CString SpecUserPass;
  unsigned CurrSession;
  unsigned WndMode;
  unsigned Lance;
  unsigned WaitTime;
  unsigned ScriptRap;
  unsigned ScriptTypeRap;
  unsigned ScriptModeRap;
  CString ScriptName;
  EXCLUSIONS Exclus;
  unsigned ScreenSaver;
  unsigned GlobalHolidaysFlag;
  // Kept by the last-run file, not by the settings file; no accessors.
  CTime LastRunTime;
  int32_t LastRunValue;
};
