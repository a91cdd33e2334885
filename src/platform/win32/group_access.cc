#include "platform/group_access.h"

#include <windows.h>
#include <aclapi.h>

#include <vector>

#include "platform/environment_setting.h"

namespace zrsched {
namespace {

using Sid = std::vector<BYTE>;

// What one POSIX permission triplet (read, write, execute) grants.
DWORD AccessOf(unsigned bits) {
  DWORD access = 0;
  if (bits & 4) access |= FILE_GENERIC_READ;
  if (bits & 2) access |= FILE_GENERIC_WRITE | DELETE;
  if (bits & 1) access |= FILE_GENERIC_EXECUTE;
  return access;
}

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
  const bool known = GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size);
  CloseHandle(token);
  if (!known) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  const BYTE* first = static_cast<const BYTE*>(sid);
  return Sid(first, first + GetLengthSid(sid));
}

// The group named by ZRSCHED_GROUP (else "zrsched"); the machine's
// administrators when no such group exists.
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

const Sid& SchedulerGroupSid() {
  static const Sid group = LookUpSchedulerGroup();
  return group;
}

EXPLICIT_ACCESS_A Grant(const Sid& sid, DWORD access) {
  EXPLICIT_ACCESS_A entry = {};
  entry.grfAccessPermissions = access;
  entry.grfAccessMode = SET_ACCESS;
  entry.grfInheritance = NO_INHERITANCE;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entry.Trustee.ptstrName = reinterpret_cast<LPSTR>(const_cast<BYTE*>(sid.data()));
  return entry;
}

}  // namespace

// The owner's bits go to the caller and to the local system account, under
// which the service runs; the group's bits to the scheduler group; the
// access list is protected, so nothing is inherited from the folder, and
// everyone else gets nothing.
bool RestrictToSchedulerGroup(const std::string& path, FilePermissions permissions) {
  const Sid caller = CallerSid();
  const Sid system = WellKnownSid(WinLocalSystemSid);
  const Sid& group = SchedulerGroupSid();
  if (caller.empty() || system.empty() || group.empty()) return false;
  EXPLICIT_ACCESS_A entries[] = {Grant(caller, AccessOf(permissions >> 6)), Grant(system, AccessOf(permissions >> 6)),
                                 Grant(group, AccessOf(permissions >> 3))};
  PACL acl = nullptr;
  DWORD result = SetEntriesInAclA(static_cast<ULONG>(std::size(entries)), entries, nullptr, &acl);
  if (result == ERROR_SUCCESS) {
    result = SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                   acl, nullptr);
    LocalFree(acl);
  }
  SetLastError(result);
  return result == ERROR_SUCCESS;
}

}  // namespace zrsched
