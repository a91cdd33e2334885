/*
 * Holds the scheduler's settings: display and timing numbers, a default account, mail server
 * settings, a holiday list and a mail task list. Plain getters and setters expose each value
 * without range checks. The GetStr methods give the numbers as signed decimal text, and the list
 * methods convert each list to and from the single-text form that uses separators. Copy
 * construction delegates to the full constructor and so leaves both lists empty; assignment is
 * defaulted and assigns every member, lists included.
 */
#include "zrsched/sched_config.h"

#include "model/decimal_text.h"
#include "model/list_text.h"

using zrsched::DecimalText;

// In each initializer such as Icone(Icone), the member is initialized from the parameter of the
// same name. The two lists are default-constructed here.
CSchedConfig::CSchedConfig(unsigned Icone, unsigned Delai, unsigned Timeout, CString DefUser, CString DefDom,
                           CString DefPass, CString MailServer, unsigned MailPort, int MailAuth, CString MailUser,
                           CString MailPass, unsigned MailNotificationType)
    : Icone(Icone),
      Delai(Delai),
      Timeout(Timeout),
      DefUser(DefUser),
      DefDom(DefDom),
      DefPass(DefPass),
      MailServer(MailServer),
      MailPort(MailPort),
      MailAuth(MailAuth),
      MailUser(MailUser),
      MailPass(MailPass),
      MailNotificationType(MailNotificationType) {}

// The copy starts with both lists empty: only assignment copies the lists.
CSchedConfig::CSchedConfig(const CSchedConfig& other)
    : CSchedConfig(other.Icone, other.Delai, other.Timeout, other.DefUser, other.DefDom, other.DefPass,
                   other.MailServer, other.MailPort, other.MailAuth, other.MailUser, other.MailPass,
                   other.MailNotificationType) {}

// Assigns the members one by one using each member's own assignment.
CSchedConfig& CSchedConfig::operator=(const CSchedConfig& other) = default;
CSchedConfig::~CSchedConfig() = default;

unsigned CSchedConfig::GetIcone() const { return Icone; }
void CSchedConfig::SetIcone(unsigned value) { Icone = value; }
unsigned CSchedConfig::GetDelai() const { return Delai; }
void CSchedConfig::SetDelai(unsigned value) { Delai = value; }
unsigned CSchedConfig::GetTimeout() const { return Timeout; }
void CSchedConfig::SetTimeout(unsigned value) { Timeout = value; }
CString CSchedConfig::GetDefUser() const { return DefUser; }
void CSchedConfig::SetDefUser(CString value) { DefUser = value; }
CString CSchedConfig::GetDefDom() const { return DefDom; }
void CSchedConfig::SetDefDom(CString value) { DefDom = value; }
CString CSchedConfig::GetDefPass() const { return DefPass; }
void CSchedConfig::SetDefPass(CString value) { DefPass = value; }
CString CSchedConfig::GetMailServer() const { return MailServer; }
void CSchedConfig::SetMailServer(CString value) { MailServer = value; }
unsigned CSchedConfig::GetMailPort() const { return MailPort; }
void CSchedConfig::SetMailPort(unsigned value) { MailPort = value; }
int CSchedConfig::GetMailAuth() const { return MailAuth; }
void CSchedConfig::SetMailAuth(int value) { MailAuth = value; }
CString CSchedConfig::GetMailUser() const { return MailUser; }
void CSchedConfig::SetMailUser(CString value) { MailUser = value; }
CString CSchedConfig::GetMailPass() const { return MailPass; }
void CSchedConfig::SetMailPass(CString value) { MailPass = value; }
unsigned CSchedConfig::GetMailNotificationType() const { return MailNotificationType; }
void CSchedConfig::SetMailNotificationType(unsigned value) { MailNotificationType = value; }

// Unsigned values go through the uint32_t overload and so read as signed: a Delai of 4294967295
// gives "-1".
CString CSchedConfig::GetStrIcone() const { return DecimalText(Icone); }
CString CSchedConfig::GetStrDelai() const { return DecimalText(Delai); }
CString CSchedConfig::GetStrTimeout() const { return DecimalText(Timeout); }
CString CSchedConfig::GetStrMailPort() const { return DecimalText(MailPort); }
// MailAuth is already signed, so its text matches its value.
CString CSchedConfig::GetStrMailAuth() const { return DecimalText(static_cast<int32_t>(MailAuth)); }
CString CSchedConfig::GetStrMailNotificationType() const { return DecimalText(MailNotificationType); }

// Returns by value, so changes to the result do not reach the stored list.
strListDate CSchedConfig::GetHolidayList() { return HolidayList; }
void CSchedConfig::SetHolidayList(const strListDate& list) { HolidayList = list; }
// Returns a reference, so a caller can change the stored mail task list directly.
CStringArray& CSchedConfig::GetMailTaskList() { return MailTaskList; }
// Copy replaces the whole contents.
void CSchedConfig::SetMailTaskList(const CStringArray& list) { MailTaskList.Copy(list); }

// Any earlier content of `text` is discarded before the entries are written.
void CSchedConfig::GetHolidayListToString(CString& text) const { zrsched::ListToText(HolidayList, text); }
void CSchedConfig::GetMailTaskListToString(CString& text) const { zrsched::ListToText(MailTaskList, text); }
// The text is taken by value and split without changing it.
void CSchedConfig::SetHolidayListFromString(CString text) { zrsched::ListFromText(text, HolidayList); }
void CSchedConfig::SetMailTaskListFromString(CString text) { zrsched::ListFromText(text, MailTaskList); }
