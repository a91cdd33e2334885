#pragma once

// The account a task runs as. A service that runs as root starts a task as
// the task's account when one is set (its user name, with the domain empty,
// "." or this machine's name); a task without an account, or any task of a
// service that does not run as root, runs as the service's own account.
// The task's password is not needed to switch accounts and is not used.

#include <sys/types.h>

#include <string>
#include <vector>

#include "zrsched/task_config.h"

namespace zrschedd {

struct TaskAccount {
  bool switch_user = false;  // false: the service's own account
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  std::string name;
  std::string home;
  std::string shell;
};

struct ResolvedAccount {
  TaskAccount account;
  std::string error;  // not empty when the task must not start
};

ResolvedAccount ResolveTaskAccount(const CTaskConfig& task);

}  // namespace zrschedd
