/*
 * Builds everything a task needs before forking, then has the child switch session, standard
 * streams, account and folder, and exec the program. The child reports a failed step as a
 * ChildFailure over a close-on-exec pipe. A successful exec closes that pipe, so the parent reads
 * nothing and keeps the pid. On a failure the parent reaps the child and turns the step and errno
 * into text.
 */
#include "task_launch.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "argument_split.h"
#include "owned_fd.h"
#include "task_account.h"

extern char** environ;

namespace zrschedd {
namespace {

using zrtools::OwnedFd;

constexpr const char* kDefaultPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// What the child process reports through its pipe when it cannot become
// the task: the step that failed and its errno.
struct ChildFailure {
  int step;
  int error;
};
// Each value indexes kStepText, so the two lists must stay in the same order.
enum Step { kSession, kInput, kOutput, kGroups, kGroup, kUser, kFolder, kExec };
constexpr const char* kStepText[] = {"new session", "standard input", "standard output", "supplementary groups",
                                     "group",       "user",           "working folder",  "program"};

// Everything the child needs, made before the fork: after it, the child may
// only make calls that are safe in a copy of a threaded process.
struct Prepared {
  std::string program;
  std::vector<std::string> args;
  std::string folder;
  bool default_folder = false;  // the home folder, or / when it cannot be entered
  std::vector<std::string> environment;
  TaskAccount account;
  std::vector<char*> argv;  // pointers into args and environment
  std::vector<char*> envp;
};

// ".\\" is the default folder written with a backslash; like "./" and empty, it selects the
// account's home.
bool IsDefaultFolder(const std::string& folder) { return folder.empty() || folder == ".\\" || folder == "./"; }

std::string FindInPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr && *path != '\0' ? path : kDefaultPath;
  size_t start = 0;
  // Walks the colon-separated list, and end > start skips empty entries such as those between "::"
  // or after a trailing colon. For "ls" with PATH "/bin::/usr/bin", "/bin/ls" is tried first and
  // is returned if it is executable.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

bool IsAccountVariable(const std::string& entry) {
  for (const char* name : {"HOME=", "USER=", "LOGNAME=", "SHELL=", "ZRSCHED_TASK_ID="}) {
    if (entry.rfind(name, 0) == 0) return true;
  }
  return false;
}

// Inherited copies of the account variables are dropped first, so each appears once with the
// task's value; an account without a shell gets /bin/sh.
std::vector<std::string> TaskEnvironment(unsigned id, const TaskAccount& account) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!IsAccountVariable(*entry)) environment.emplace_back(*entry);
  }
  environment.push_back("HOME=" + account.home);
  environment.push_back("USER=" + account.name);
  environment.push_back("LOGNAME=" + account.name);
  environment.push_back("SHELL=" + (account.shell.empty() ? std::string("/bin/sh") : account.shell));
  environment.push_back("ZRSCHED_TASK_ID=" + std::to_string(id));
  return environment;
}

// The pointers lead into the strings of words, so words must not change or move while the result
// is used; Prepare takes them last for that reason.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Fills prepared, or answers why the task cannot start.
std::string Prepare(unsigned id, const CTaskConfig& task, Prepared& prepared) {
  ResolvedAccount resolved = ResolveTaskAccount(task);
  if (!resolved.error.empty()) return resolved.error;
  SplitArguments split = SplitArgumentLine(task.GetArgLine().Str());
  if (!split.error.empty()) return split.error;
  const std::string path = task.GetPath().Str();
  prepared.program = FindInPath(path);
  if (prepared.program.empty()) return path + ": no such program in PATH";
  prepared.args = {path};
  prepared.args.insert(prepared.args.end(), split.words.begin(), split.words.end());
  const std::string folder = task.GetDir().Str();
  prepared.default_folder = IsDefaultFolder(folder);
  // When the account's home is unknown, home is empty and chdir fails, so BecomeTask falls back to
  // /.
  prepared.folder = prepared.default_folder ? resolved.account.home : folder;
  prepared.environment = TaskEnvironment(id, resolved.account);
  prepared.account = resolved.account;
  prepared.argv = Pointers(prepared.args);
  prepared.envp = Pointers(prepared.environment);
  return "";
}

[[noreturn]] void Fail(int report, Step step) {
  const ChildFailure failure{step, errno};
  if (write(report, &failure, sizeof failure) != sizeof failure) _exit(127);
  _exit(127);
}

[[noreturn]] void BecomeTask(const Prepared& prepared, int log, int report) {
  sigset_t none;
  sigemptyset(&none);
  // The service blocks its signals for sigwait, and that mask passes through fork and exec, so the
  // child clears it before the task runs.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (setsid() < 0) Fail(report, kSession);
  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (input < 0 || dup2(input, STDIN_FILENO) < 0) Fail(report, kInput);
  // Copies made by dup2 lack the close-on-exec flag, so the task keeps /dev/null and the log as
  // its standard streams.
  if (dup2(log, STDOUT_FILENO) < 0 || dup2(log, STDERR_FILENO) < 0) Fail(report, kOutput);
  const TaskAccount& account = prepared.account;
  if (account.switch_user) {
    // The groups and gid are set before setuid, because once root is given up the process can no
    // longer change them.
    if (setgroups(account.groups.size(), account.groups.data()) != 0) Fail(report, kGroups);
    if (setgid(account.gid) != 0) Fail(report, kGroup);
    if (setuid(account.uid) != 0) Fail(report, kUser);
  }
  // The folder is entered as the task's account. Only the default folder falls back to /; a set
  // folder that cannot be entered fails the launch.
  if (chdir(prepared.folder.c_str()) != 0 && !(prepared.default_folder && chdir("/") == 0)) Fail(report, kFolder);
  execve(prepared.program.c_str(), prepared.argv.data(), prepared.envp.data());
  Fail(report, kExec);
}

std::string FailureText(const Prepared& prepared, const ChildFailure& failure) {
  std::string what = kStepText[failure.step];
  // For kFolder the folder is named; for kExec the program path replaces the step text.
  if (failure.step == kFolder) what += " " + prepared.folder;
  if (failure.step == kExec) what = prepared.program;
  return what + ": " + std::strerror(failure.error);
}

}  // namespace

Launch LaunchTask(unsigned id, const CTaskConfig& task, const zrtools::ServiceFolders& folders) {
  Prepared prepared;
  std::string error = Prepare(id, task, prepared);
  if (!error.empty()) return {-1, error};
  const OwnedFd log = folders.OpenLog("task-" + std::to_string(id) + ".log", error);
  if (!log.Valid()) return {-1, error};
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return {-1, std::string("pipe: ") + std::strerror(errno)};
  OwnedFd report_read(pipe_ends[0]), report_write(pipe_ends[1]);
  const pid_t pid = fork();
  if (pid < 0) return {-1, std::string("fork: ") + std::strerror(errno)};
  if (pid == 0) BecomeTask(prepared, log.Get(), report_write.Get());
  // The parent drops its write end, leaving the child's as the only one, so the read below sees
  // end of file once the child execs.
  report_write.Reset();
  ChildFailure failure{};
  // The pipe closes without a word when the program replaced the child.
  if (read(report_read.Get(), &failure, sizeof failure) != sizeof failure) return {pid, ""};
  // Reaps the child, which exited after reporting.
  waitpid(pid, nullptr, 0);
  return {-1, FailureText(prepared, failure)};
}

}  // namespace zrschedd
