#pragma once

// Runs call in a child process under an alarm, so that a hang or a crash
// shows as the child's signal instead of stopping the test program.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// What the child came to: the exit code of call, or minus the signal that
// ended it (SIGALRM for a hang, SIGBUS or SIGSEGV for a crash).
inline int RunUnderAlarm(const std::function<int()>& call, unsigned alarm_seconds) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(alarm_seconds);
    _exit(call());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1000;
  return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}
