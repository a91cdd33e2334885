#pragma once

// Starts a task's process: the program at the task's path with its argument
// line cut into words, in its folder, as its account, in a session of its
// own (so that the service can stop the whole task), with standard input
// from /dev/null and standard output and error appended to the task's log
// file, task-ID.log in the service's logs folder. The service's own environment is passed on, with HOME, USER,
// LOGNAME and SHELL of the account and ZRSCHED_TASK_ID set to the task's
// number. A task's folder left at its default (".\" or empty) is the
// account's home folder, or / for an account whose home cannot be entered.
// A path without a slash is looked for in PATH.

#include <sys/types.h>

#include <string>

#include "service_folders.h"
#include "zrsched/task_config.h"

namespace zrschedd {

struct Launch {
  pid_t pid = -1;     // the task's process, when it started
  std::string error;  // why it did not start
};

// Never throws; the task started when error is empty.
Launch LaunchTask(unsigned id, const CTaskConfig& task, const zrtools::ServiceFolders& folders);

}  // namespace zrschedd
