#pragma once

// Runs a piece of a test in a forked child that has dropped to the
// unprivileged account "nobody" (a member of the given groups only); the
// child's answer is its exit status.

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

// -1 when the child could not run as nobody, else what work returned (0-255).
inline int RunAsNobodyInGroups(const std::vector<gid_t>& groups, const std::function<int()>& work) {
  struct passwd* nobody = getpwnam("nobody");
  if (!nobody) return -1;
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(255);
    _exit(work() & 0xFF);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  int code = WEXITSTATUS(status);
  return code == 255 ? -1 : code;
}

inline int RunAsNobody(const std::function<int()>& work) { return RunAsNobodyInGroups({}, work); }

// Whether this process may switch to the account nobody: it runs as root
// and the account exists.
inline bool CanSwitchUser() { return geteuid() == 0 && getpwnam("nobody") != nullptr; }
