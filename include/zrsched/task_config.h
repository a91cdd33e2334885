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
