/*
 * Builds the security identifiers that files and objects are opened to, and the access-list
 * entries that name them; the scheduler group is looked up once per process.
 */
#include "platform/win32/account_sids.h"

#include "platform/environment_setting.h"

namespace zrsched {
namespace {

// The name is accepted only when it resolves to a group, alias or well-known group; a user account
// or a failed lookup gives the administrators group instead.
Sid LookUpSchedulerGroup() {
  const char* setting = EnvironmentSetting("ZRSCHED_GROUP");
  Sid sid(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(sid.size());
  char domain[256];
  DWORD domain_size = sizeof domain;
  SID_NAME_USE use;
  if (LookupAccountNameA(nullptr, setting ? setting : "zrsched", sid.data(), &size, domain, &domain_size, &use) &&
      (use == SidTypeGroup || use == SidTypeAlias || use == SidTypeWellKnownGroup)) {
    sid.resize(GetLengthSid(sid.data()));
    return sid;
  }
  return WellKnownSid(WinBuiltinAdministratorsSid);
}

}  // namespace

Sid WellKnownSid(WELL_KNOWN_SID_TYPE type) {
  Sid sid(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(sid.size());
  if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
  sid.resize(size);
  return sid;
}

Sid CallerSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  std::vector<BYTE> user(256);
  DWORD size = 0;
  // The 256-byte buffer must hold the TOKEN_USER and its identifier; if it does not, the call
  // fails and an empty Sid is returned.
  const bool known = GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size);
  CloseHandle(token);
  if (!known) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  const BYTE* first = static_cast<const BYTE*>(sid);
  return Sid(first, first + GetLengthSid(sid));
}

const Sid& SchedulerGroupSid() {
  // Looked up on the first call only, so a later change to ZRSCHED_GROUP is not seen.
  static const Sid group = LookUpSchedulerGroup();
  return group;
}

EXPLICIT_ACCESS_A Grant(const Sid& sid, DWORD access) {
  EXPLICIT_ACCESS_A entry = {};
  entry.grfAccessPermissions = access;
  entry.grfAccessMode = SET_ACCESS;
  entry.grfInheritance = NO_INHERITANCE;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  // The entry points into sid's own bytes, so sid must outlive every use of the entry.
  entry.Trustee.ptstrName = reinterpret_cast<LPSTR>(const_cast<BYTE*>(sid.data()));
  return entry;
}

}  // namespace zrsched
