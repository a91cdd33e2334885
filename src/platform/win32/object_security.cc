#include "platform/object_security.h"

#include <memory>

#include "platform/win32/account_sids.h"

namespace zrsched {
namespace {

// Each process creates the objects with CreateMutexA, CreateEventA and
// CreateFileMappingA, which ask for all access to an object that exists, so
// each account that may use the objects gets all access.
class SharedObjectDescriptor {
 public:
  SharedObjectDescriptor() {
    const Sid caller = CallerSid();
    const Sid system = WellKnownSid(WinLocalSystemSid);
    const Sid& group = SchedulerGroupSid();
    if (caller.empty() || system.empty() || group.empty()) return;
    EXPLICIT_ACCESS_A entries[] = {Grant(caller, GENERIC_ALL), Grant(system, GENERIC_ALL), Grant(group, GENERIC_ALL)};
    PACL acl = nullptr;
    if (SetEntriesInAclA(static_cast<ULONG>(std::size(entries)), entries, nullptr, &acl) != ERROR_SUCCESS) return;
    acl_.reset(acl);
    if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
      return;
    }
    attributes_ = {sizeof attributes_, &descriptor_, FALSE};
    built_ = true;
  }
  SharedObjectDescriptor(const SharedObjectDescriptor&) = delete;
  SharedObjectDescriptor& operator=(const SharedObjectDescriptor&) = delete;

  LPSECURITY_ATTRIBUTES attributes() { return built_ ? &attributes_ : nullptr; }

 private:
  std::unique_ptr<ACL, LocalFreeDeleter> acl_;
  SECURITY_DESCRIPTOR descriptor_ = {};
  SECURITY_ATTRIBUTES attributes_ = {};
  bool built_ = false;
};

}  // namespace

LPSECURITY_ATTRIBUTES SharedObjectSecurity() {
  static SharedObjectDescriptor descriptor;
  return descriptor.attributes();
}

}  // namespace zrsched
