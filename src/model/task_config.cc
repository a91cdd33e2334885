/*
 * Stores the settings of one scheduled task: what it runs, with which arguments and directory,
 * under which account, window and session, its frequency, its exclusions and several numeric
 * flags. Plain settings have a getter and a setter, and most numeric ones also a text form made by
 * DecimalText. The frequency and exclusions are handed out by reference and replaced by copying
 * from pointers. The last-run time and value are never passed in, so each constructed task starts
 * with the defaults below, while copies keep what their source holds.
 */
#include "zrsched/task_config.h"

#include "model/decimal_text.h"

using zrsched::DecimalText;

// Shared by all tasks; starts null until some caller assigns it.
CSchedConfig* CTaskConfig::s_pSchedConfig = nullptr;

namespace {

// The default last-run time is a local clock reading, so its count of
// seconds depends on the time zone.
CTime DefaultLastRunTime() { return CTime(1970, 3, 19, 22, 15, 0, -1); }

// The last-run value every construction starts with.
constexpr int32_t kNoLastRunValue = -1;

}  // namespace

// Copies each argument into its member; LastRunTime and LastRunValue have no parameter and always
// start from the defaults above.
CTaskConfig::CTaskConfig(CString Name, unsigned IsScript, CString Path, CString ArgLine, CString Dir,
                         unsigned IsInteractive, unsigned IsActive, CString DateHour, FREQUENCE Freq,
                         CString SpecUserName, CString SpecUserDom, CString SpecUserPass, unsigned CurrSession,
                         unsigned WndMode, unsigned Lance, unsigned WaitTime, unsigned ScriptRap,
                         unsigned ScriptTypeRap, unsigned ScriptModeRap, CString ScriptName, EXCLUSIONS Exclus,
                         unsigned ScreenSaver, unsigned GlobalHolidaysFlag)
    : Name(Name),
      IsScript(IsScript),
      Path(Path),
      ArgLine(ArgLine),
      Dir(Dir),
      IsInteractive(IsInteractive),
      IsActive(IsActive),
      DateHour(DateHour),
      Freq(Freq),
      SpecUserName(SpecUserName),
      SpecUserDom(SpecUserDom),
      SpecUserPass(SpecUserPass),
      CurrSession(CurrSession),
      WndMode(WndMode),
      Lance(Lance),
      WaitTime(WaitTime),
      ScriptRap(ScriptRap),
      ScriptTypeRap(ScriptTypeRap),
      ScriptModeRap(ScriptModeRap),
      ScriptName(ScriptName),
      Exclus(Exclus),
      ScreenSaver(ScreenSaver),
      GlobalHolidaysFlag(GlobalHolidaysFlag),
      LastRunTime(DefaultLastRunTime()),
      LastRunValue(kNoLastRunValue) {}

// A blank task named TASK with path and directory .\\, active, with CurrSession, WndMode and
// ScreenSaver at 1, running once, and default exclusions whose time window is empty and whose week
// has only Saturday and Sunday set; every other number is 0 and every other text empty.
CTaskConfig::CTaskConfig()
    : CTaskConfig("TASK", 0, ".\\", "", ".\\", 0, 1, "", FREQUENCE(), "", "", "", 1, 1, 0, 0, 0, 0, 0, "",
                  EXCLUSIONS(), 1, 0) {}

// Copies take every member, the last-run time and value included.
CTaskConfig::CTaskConfig(const CTaskConfig& other) = default;
CTaskConfig& CTaskConfig::operator=(const CTaskConfig& other) = default;
CTaskConfig::~CTaskConfig() = default;

CString CTaskConfig::GetName() const { return Name; }
void CTaskConfig::SetName(CString value) { Name = value; }
// Reads IsScript, the member SetIsScript writes.
unsigned CTaskConfig::GetIsRob() const { return IsScript; }
void CTaskConfig::SetIsScript(unsigned value) { IsScript = value; }
CString CTaskConfig::GetStrIsScript() const { return DecimalText(IsScript); }
CString CTaskConfig::GetPath() const { return Path; }
void CTaskConfig::SetPath(CString value) { Path = value; }
CString CTaskConfig::GetArgLine() const { return ArgLine; }
void CTaskConfig::SetArgLine(CString value) { ArgLine = value; }
CString CTaskConfig::GetDir() const { return Dir; }
void CTaskConfig::SetDir(CString value) { Dir = value; }
unsigned CTaskConfig::GetIsInteractive() const { return IsInteractive; }
void CTaskConfig::SetIsInteractive(unsigned value) { IsInteractive = value; }
CString CTaskConfig::GetStrIsInter() const { return DecimalText(IsInteractive); }
unsigned CTaskConfig::GetIsActive() const { return IsActive; }
void CTaskConfig::SetIsActive(unsigned value) { IsActive = value; }
CString CTaskConfig::GetStrIsActive() const { return DecimalText(IsActive); }
CString CTaskConfig::GetDateHour() const { return DateHour; }
void CTaskConfig::SetDateHour(CString value) { DateHour = value; }

// A reference into this task: changes made through it alter the task itself, and it stays valid
// while the task lives.
FREQUENCE& CTaskConfig::GetFreq() { return Freq; }
// A null pointer leaves the frequency unchanged; otherwise the pointed-to value is copied in and
// the caller keeps its object.
void CTaskConfig::SetFreq(FREQUENCE* value) {
  if (value) Freq = *value;
}
EXCLUSIONS& CTaskConfig::GetExclus() { return Exclus; }
void CTaskConfig::SetExclus(EXCLUSIONS* value) {
  if (value) Exclus = *value;
}
// Replaces only the time window of the exclusions, leaving the week and the dates as they are;
// null is ignored.
void CTaskConfig::SetHours(ne_pas_entre* value) {
  if (value) Exclus.Hours = *value;
}
// Replaces only the week, leaving the time window and the dates; null is ignored.
void CTaskConfig::SetWeek(semaine* value) {
  if (value) Exclus.Week = *value;
}

CString CTaskConfig::GetSpecUser() const { return SpecUserName; }
void CTaskConfig::SetSpecUserName(CString value) { SpecUserName = value; }
CString CTaskConfig::GetSpecDom() const { return SpecUserDom; }
void CTaskConfig::SetSpecUserDom(CString value) { SpecUserDom = value; }
CString CTaskConfig::GetSpecPass() const { return SpecUserPass; }
void CTaskConfig::SetSpecUserPass(CString value) { SpecUserPass = value; }
unsigned CTaskConfig::GetCurrSession() const { return CurrSession; }
void CTaskConfig::SetCurrSession(unsigned value) { CurrSession = value; }
CString CTaskConfig::GetStrCurrSess() const { return DecimalText(CurrSession); }
unsigned CTaskConfig::GetWindMode() const { return WndMode; }
void CTaskConfig::SetWndMode(unsigned value) { WndMode = value; }
CString CTaskConfig::GetStrWndMode() const { return DecimalText(WndMode); }
unsigned CTaskConfig::GetLanceTask() const { return Lance; }
void CTaskConfig::SetLance(unsigned value) { Lance = value; }
CString CTaskConfig::GetStrLance() const { return DecimalText(Lance); }
unsigned CTaskConfig::GetWaitFinish() const { return WaitTime; }
void CTaskConfig::SetWaitTime(unsigned value) { WaitTime = value; }
CString CTaskConfig::GetStrWaitTime() const { return DecimalText(WaitTime); }
unsigned CTaskConfig::GetRap() const { return ScriptRap; }
void CTaskConfig::SetScriptRap(unsigned value) { ScriptRap = value; }
CString CTaskConfig::GetScrRap() const { return DecimalText(ScriptRap); }
unsigned CTaskConfig::GetTypeRap() const { return ScriptTypeRap; }
void CTaskConfig::SetScriptTypeRap(unsigned value) { ScriptTypeRap = value; }
CString CTaskConfig::GetScrTypeRap() const { return DecimalText(ScriptTypeRap); }
unsigned CTaskConfig::GetModeRap() const { return ScriptModeRap; }
void CTaskConfig::SetScriptModeRap(unsigned value) { ScriptModeRap = value; }
CString CTaskConfig::GetScrModeRap() const { return DecimalText(ScriptModeRap); }
CString CTaskConfig::GetScrName() const { return ScriptName; }
void CTaskConfig::SetScriptName(CString value) { ScriptName = value; }
unsigned CTaskConfig::GetScreenSaver() const { return ScreenSaver; }
void CTaskConfig::SetScreenSaver(unsigned value) { ScreenSaver = value; }
CString CTaskConfig::GetStrScreenSaver() const { return DecimalText(ScreenSaver); }
unsigned CTaskConfig::GetGlobalHolidaysFlag() const { return GlobalHolidaysFlag; }
void CTaskConfig::SetGlobalHolidaysFlag(unsigned value) { GlobalHolidaysFlag = value; }
CString CTaskConfig::GetStrGlobalHolidaysFlag() const { return DecimalText(GlobalHolidaysFlag); }
// ReadDecimal's result is cast to unsigned, so a negative result would wrap to a large flag value
// rather than become 0.
void CTaskConfig::SetGlobalHolidaysFlagFromString(CString value) {
  GlobalHolidaysFlag = static_cast<unsigned>(zrsched::ReadDecimal(value));
}
