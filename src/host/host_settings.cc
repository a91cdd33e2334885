/*
 * Exposes each interface setting as a get/set pair over a named registry value. The view icon is
 * kept under the current user and every other setting under the local machine. Numbers and texts
 * go through the settings-key helpers, and number reads take a default when the value is absent.
 * The mail server, user name and password go through the scrambled-value helpers, so they are
 * stored combined with the scramble key.
 */
#include "zrsched/host_settings.h"

#include "host/scrambled_values.h"
#include "host/settings_key.h"

namespace {

using zrsched::ReadNumberSetting;
using zrsched::ReadScrambledValue;
using zrsched::ReadTextSetting;
using zrsched::WriteNumberSetting;
using zrsched::WriteScrambledValue;
using zrsched::WriteTextSetting;

constexpr DWORD kAlt = 4;
// Puts the flags in the high 16 bits and the key character in the low bits: HotKey(kAlt, 'D') is 4
// << 16 | 0x44 = 0x40044.
constexpr DWORD HotKey(DWORD flags, char key) { return (flags << 16) | static_cast<DWORD>(key); }

}  // namespace

// Stored per user, so each account keeps its own choice; it reads 1 until one is written.
void Interface_SetViewIcon(DWORD value) { WriteNumberSetting(HKEY_CURRENT_USER, "ViewIcon", value); }
DWORD Interface_GetViewIcon() { return ReadNumberSetting(HKEY_CURRENT_USER, "ViewIcon", 1); }

void Interface_SetOnlyErrors(DWORD value) { WriteNumberSetting(HKEY_LOCAL_MACHINE, "LogOnlyErrors", value); }
// LogEvent reads this on every entry, and any nonzero value drops information entries.
DWORD Interface_GetOnlyErrors() { return ReadNumberSetting(HKEY_LOCAL_MACHINE, "LogOnlyErrors", 0); }

// The mail address and message texts are stored as written; only the server, user name and
// password are scrambled.
void Interface_SetMailFrom(const CString& text) { WriteTextSetting(HKEY_LOCAL_MACHINE, "MailFrom", text); }
CString Interface_GetMailFrom() { return ReadTextSetting(HKEY_LOCAL_MACHINE, "MailFrom"); }

void Interface_SetMailTo(const CString& text) { WriteTextSetting(HKEY_LOCAL_MACHINE, "MailTo", text); }
CString Interface_GetMailTo() { return ReadTextSetting(HKEY_LOCAL_MACHINE, "MailTo"); }

void Interface_SetMailCC(const CString& text) { WriteTextSetting(HKEY_LOCAL_MACHINE, "MailCC", text); }
CString Interface_GetMailCC() { return ReadTextSetting(HKEY_LOCAL_MACHINE, "MailCC"); }

void Interface_SetMailSubject(const CString& text) { WriteTextSetting(HKEY_LOCAL_MACHINE, "MailSubject", text); }
CString Interface_GetMailSubject() { return ReadTextSetting(HKEY_LOCAL_MACHINE, "MailSubject"); }

void Interface_SetMailBody(const CString& text) { WriteTextSetting(HKEY_LOCAL_MACHINE, "MailBody", text); }
CString Interface_GetMailBody() { return ReadTextSetting(HKEY_LOCAL_MACHINE, "MailBody"); }

void Interface_SetMailIncludeTaskName(DWORD value) {
  WriteNumberSetting(HKEY_LOCAL_MACHINE, "MailIncludeTaskName", value);
}
DWORD Interface_GetMailIncludeTaskName() { return ReadNumberSetting(HKEY_LOCAL_MACHINE, "MailIncludeTaskName", 0); }

void Interface_SetMailIncludeEventLog(DWORD value) {
  WriteNumberSetting(HKEY_LOCAL_MACHINE, "MailIncludeEventLog", value);
}
DWORD Interface_GetMailIncludeEventLog() { return ReadNumberSetting(HKEY_LOCAL_MACHINE, "MailIncludeEventLog", 0); }

void Interface_SetMailIncludeScriptLog(DWORD value) {
  WriteNumberSetting(HKEY_LOCAL_MACHINE, "MailIncludeScriptLog", value);
}
DWORD Interface_GetMailIncludeScriptLog() {
  return ReadNumberSetting(HKEY_LOCAL_MACHINE, "MailIncludeScriptLog", 0);
}

void Interface_SetHKDomain(DWORD value) { WriteNumberSetting(HKEY_LOCAL_MACHINE, "HKDomain", value); }
// The three hot keys share the same flags and differ only in the character in the low bits.
DWORD Interface_GetHKDomain() { return ReadNumberSetting(HKEY_LOCAL_MACHINE, "HKDomain", HotKey(kAlt, 'D')); }

void Interface_SetHKUser(DWORD value) { WriteNumberSetting(HKEY_LOCAL_MACHINE, "HKUser", value); }
DWORD Interface_GetHKUser() { return ReadNumberSetting(HKEY_LOCAL_MACHINE, "HKUser", HotKey(kAlt, 'U')); }

void Interface_SetHKPass(DWORD value) { WriteNumberSetting(HKEY_LOCAL_MACHINE, "HKPass", value); }
DWORD Interface_GetHKPass() { return ReadNumberSetting(HKEY_LOCAL_MACHINE, "HKPass", HotKey(kAlt, 'P')); }

void Interface_SetMailPort(DWORD value) { WriteNumberSetting(HKEY_LOCAL_MACHINE, "MailPort", value); }
// Reads 25 until another port is written.
DWORD Interface_GetMailPort() { return ReadNumberSetting(HKEY_LOCAL_MACHINE, "MailPort", 25); }

void Interface_SetMailAuth(DWORD value) { WriteNumberSetting(HKEY_LOCAL_MACHINE, "MailAuth", value); }
DWORD Interface_GetMailAuth() { return ReadNumberSetting(HKEY_LOCAL_MACHINE, "MailAuth", 0); }

// A text that cannot be scrambled is stored as the empty text, and so clears the previous value.
void Interface_SetMailSMTPServer(const CString& text) { WriteScrambledValue("MailSMTP", text); }
CString Interface_GetMailSMTPServer() { return ReadScrambledValue("MailSMTP"); }

void Interface_SetMailUsername(const CString& text) { WriteScrambledValue("MailUser", text); }
CString Interface_GetMailUsername() { return ReadScrambledValue("MailUser"); }

void Interface_SetMailPassword(const CString& text) { WriteScrambledValue("MailPass", text); }
// A value that is missing or does not unscramble reads as the empty text.
CString Interface_GetMailPassword() { return ReadScrambledValue("MailPass"); }
