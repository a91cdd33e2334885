#pragma once

// CSchedConfig: the scheduler-wide settings (service numbers, default
// account, holidays, mail notification). A plain value class; the library
// gives none of the numbers a meaning.

#include "zrsched/cstring.h"
#include "zrsched/cstring_collections.h"
#include "zrsched/export.h"
#include "zrsched/schedule_records.h"

class ZRSCHED_API CSchedConfig {
 public:
  // Also the default constructor. Both lists start empty.
  CSchedConfig(unsigned Icone = 1, unsigned Delai = 2, unsigned Timeout = 10, CString DefUser = CString(),
               CString DefDom = CString(), CString DefPass = CString(), CString MailServer = CString(),
               unsigned MailPort = 25, int MailAuth = 0, CString MailUser = CString(),
               CString MailPass = CString(), unsigned MailNotificationType = 0);
  // Copies every field except the two lists, which start empty.
  CSchedConfig(const CSchedConfig& other);
  // Copies every field, both lists included.
  CSchedConfig& operator=(const CSchedConfig& other);
  ~CSchedConfig();

  unsigned GetIcone() const;
  void SetIcone(unsigned value);
  unsigned GetDelai() const;
  void SetDelai(unsigned value);
  unsigned GetTimeout() const;
  void SetTimeout(unsigned value);
  CString GetDefUser() const;
  void SetDefUser(CString value);
  CString GetDefDom() const;
  void SetDefDom(CString value);
  CString GetDefPass() const;
  void SetDefPass(CString value);
  CString GetMailServer() const;
  void SetMailServer(CString value);
  unsigned GetMailPort() const;
  void SetMailPort(unsigned value);
  int GetMailAuth() const;
  void SetMailAuth(int value);
  CString GetMailUser() const;
  void SetMailUser(CString value);
  CString GetMailPass() const;
  void SetMailPass(CString value);
  unsigned GetMailNotificationType() const;
  void SetMailNotificationType(unsigned value);

  // Decimal text, the 32 bits read as a signed number ("-1" for 0xFFFFFFFF).
  CString GetStrIcone() const;
  CString GetStrDelai() const;
  CString GetStrTimeout() const;
  CString GetStrMailPort() const;
  CString GetStrMailAuth() const;
  CString GetStrMailNotificationType() const;

  // A copy: changing it does not change this object.
  strListDate GetHolidayList();
  void SetHolidayList(const strListDate& list);
  // The object's own list, which the caller may change in place.
  CStringArray& GetMailTaskList();
  void SetMailTaskList(const CStringArray& list);

  // List text form: every entry followed by the byte 0xA0.
  void GetHolidayListToString(CString& text) const;
  void GetMailTaskListToString(CString& text) const;
  // Rebuild a list from its text form; an empty text keeps the list as it is.
  void SetHolidayListFromString(CString text);
  void SetMailTaskListFromString(CString text);

 private:
  unsigned Icone;
  unsigned Delai;
  unsigned Timeout;
  CString DefUser;
  CString DefDom;
  CString DefPass;
  strListDate HolidayList;
  CString MailServer;
  unsigned MailPort;
  int MailAuth;
  CString MailUser;
  CString MailPass;
  unsigned MailNotificationType;
  CStringArray MailTaskList;
};
