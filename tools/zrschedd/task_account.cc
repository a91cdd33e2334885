/*
 * Turns a task's user and domain into the uid, gid, groups, home and shell it runs with, or into
 * an error; with no user set or a service not running as root, the service's own account is used.
 */
#include "task_account.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>

namespace zrschedd {
namespace {

bool IsThisMachine(const std::string& domain) {
  if (domain.empty() || domain == ".") return true;
  char host[HOST_NAME_MAX + 1] = {};
  // The buffer starts zeroed and gethostname gets one byte less than its size, so host stays
  // terminated even when the name is cut.
  return gethostname(host, sizeof host - 1) == 0 && domain == host;
}

std::vector<gid_t> GroupsOf(const char* name, gid_t gid) {
  int count = 32;
  // When the buffer is too small, getgrouplist fails and sets count to the number needed, so the
  // loop grows the buffer and retries; the final resize trims to the groups returned.
  std::vector<gid_t> groups(count);
  while (getgrouplist(name, gid, groups.data(), &count) < 0) groups.resize(count);
  groups.resize(count);
  return groups;
}

// The service's own account, for the home folder and shell a task starts
// with when it does not switch.
TaskAccount OwnAccount() {
  TaskAccount own;
  own.uid = geteuid();
  own.gid = getegid();
  if (const struct passwd* entry = getpwuid(own.uid)) {
    own.name = entry->pw_name;
    own.home = entry->pw_dir;
    own.shell = entry->pw_shell;
  }
  return own;
}

}  // namespace

ResolvedAccount ResolveTaskAccount(const CTaskConfig& task) {
  const std::string user = task.GetSpecUser().Str();
  const std::string domain = task.GetSpecDom().Str();
  if (user.empty() || geteuid() != 0) return {OwnAccount(), ""};
  if (!IsThisMachine(domain)) return {{}, "the account's domain '" + domain + "' is not this machine"};
  const struct passwd* entry = getpwnam(user.c_str());
  if (entry == nullptr) return {{}, "there is no account '" + user + "'"};
  TaskAccount account{true,           entry->pw_uid, entry->pw_gid,  GroupsOf(entry->pw_name, entry->pw_gid),
                      entry->pw_name, entry->pw_dir, entry->pw_shell};
  return {account, ""};
}

}  // namespace zrschedd
