#pragma once

// Host settings kept in the registry key
// "Software\Quillmor\Vardeko 1.0\Plovisen", and the scheduler service's
// account and start mode.
//
// Settings: "ViewIcon" belongs to the current user, every other value to
// the machine. Each call opens the key, reads or writes one value and
// closes it again, so every process sees the current value; nothing is
// cached and no lock is taken. Keys are opened with full access, so a
// caller who may not write the machine registry reads the defaults and its
// changes are dropped. Setters report nothing; a getter returns its default
// when the key or the value cannot be read.
//
// Hot-key values hold a key code in their low 16 bits and modifier flags
// in their high 16 bits (1 Shift, 2 Control, 4 Alt, 8 extended key).

#include "zrsched/cstring.h"
#include "zrsched/export.h"
#include "zrsched/last_error.h"
#include "zrsched/win_types.h"

// Default 1.
ZRSCHED_API void Interface_SetViewIcon(DWORD value);
ZRSCHED_API DWORD Interface_GetViewIcon();
// Default 0. While non-zero, LogEvent drops information entries.
ZRSCHED_API void Interface_SetOnlyErrors(DWORD value);
ZRSCHED_API DWORD Interface_GetOnlyErrors();

// Mail notification texts; default empty.
ZRSCHED_API void Interface_SetMailFrom(const CString& text);
ZRSCHED_API CString Interface_GetMailFrom();
ZRSCHED_API void Interface_SetMailTo(const CString& text);
ZRSCHED_API CString Interface_GetMailTo();
ZRSCHED_API void Interface_SetMailCC(const CString& text);
ZRSCHED_API CString Interface_GetMailCC();
ZRSCHED_API void Interface_SetMailSubject(const CString& text);
ZRSCHED_API CString Interface_GetMailSubject();
ZRSCHED_API void Interface_SetMailBody(const CString& text);
ZRSCHED_API CString Interface_GetMailBody();

// Mail notification switches; default 0.
ZRSCHED_API void Interface_SetMailIncludeTaskName(DWORD value);
ZRSCHED_API DWORD Interface_GetMailIncludeTaskName();
ZRSCHED_API void Interface_SetMailIncludeEventLog(DWORD value);
ZRSCHED_API DWORD Interface_GetMailIncludeEventLog();
ZRSCHED_API void Interface_SetMailIncludeScriptLog(DWORD value);
ZRSCHED_API DWORD Interface_GetMailIncludeScriptLog();

// Hot keys; defaults Alt+D (0x00040044), Alt+U (0x00040055), Alt+P (0x00040050).
ZRSCHED_API void Interface_SetHKDomain(DWORD value);
ZRSCHED_API DWORD Interface_GetHKDomain();
ZRSCHED_API void Interface_SetHKUser(DWORD value);
ZRSCHED_API DWORD Interface_GetHKUser();
ZRSCHED_API void Interface_SetHKPass(DWORD value);
ZRSCHED_API DWORD Interface_GetHKPass();

// Mail server port, default 25, and authentication, default 0.
ZRSCHED_API void Interface_SetMailPort(DWORD value);
ZRSCHED_API DWORD Interface_GetMailPort();
ZRSCHED_API void Interface_SetMailAuth(DWORD value);
ZRSCHED_API DWORD Interface_GetMailAuth();

// Scrambled texts; default empty. A text that cannot be scrambled (more
// than 255 characters, a character repeated more than 127 times, or too
// many distinct characters) is stored empty; a stored value that does not
// unscramble under the current scramble key reads as empty.
ZRSCHED_API void Interface_SetMailSMTPServer(const CString& text);
ZRSCHED_API CString Interface_GetMailSMTPServer();
ZRSCHED_API void Interface_SetMailUsername(const CString& text);
ZRSCHED_API CString Interface_GetMailUsername();
ZRSCHED_API void Interface_SetMailPassword(const CString& text);
ZRSCHED_API CString Interface_GetMailPassword();

// The service "ZIRivurirez". Each call opens the service manager with full
// access and the service, and answers 0, changing nothing, when either
// cannot be opened (no such service, or a caller who may not write the
// machine registry) or the query or change fails. Every change also sets
// the display name to "ZIRivurirez".

// system 1: the built-in account "LocalSystem", allowed to interact with the
// desktop; the other arguments are not used. Otherwise the account
// domain + "\" + user, which must exist on this machine (domain "." or this
// host's name); the password is handed to the service manager and neither
// kept nor logged. Either way the service then starts automatically.
// 1 when the change was made; otherwise GetLastError (zrsched/last_error.h)
// tells why.
ZRSCHED_API int ChangeServiceAccount(int system, CString domain, CString user, CString password);
// system 1 for "LocalSystem" (domain and user left as they were), else 0
// with the account split at its first backslash (no backslash: empty
// domain, the whole name as user). 1 when the account was read.
ZRSCHED_API int GetServiceAccount(int& system, CString& domain, CString& user);
// mode 1: start automatically; any other mode: on demand. 1 when changed.
ZRSCHED_API unsigned int Interface_SetLanceService(unsigned int mode);
// 1 when the service starts automatically; 0 otherwise or when unreadable.
ZRSCHED_API unsigned int Interface_GetLanceService();
