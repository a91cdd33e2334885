#include "platform/group_access.h"

#include <memory>

#include "platform/win32/account_sids.h"

namespace zrsched {
namespace {

// What one POSIX permission triplet (read, write, execute) grants.
DWORD AccessOf(unsigned bits) {
  DWORD access = 0;
  if (bits & 4) access |= FILE_GENERIC_READ;
  if (bits & 2) access |= FILE_GENERIC_WRITE | DELETE;
  if (bits & 1) access |= FILE_GENERIC_EXECUTE;
  return access;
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
    const std::unique_ptr<ACL, LocalFreeDeleter> held(acl);
    result = SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                   acl, nullptr);
  }
  SetLastError(result);
  return result == ERROR_SUCCESS;
}

}  // namespace zrsched
