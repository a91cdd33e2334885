/*
 * Starts this program again from /proc/self/exe with the given arguments, its standard output on a
 * pipe and its standard error inherited. RunningSelf owns the child's pid and the pipe's reading
 * end. ReadLine cuts the stream into lines, and Wait closes the pipe and reaps the child; the
 * destructor waits only when Wait was not called. RunSelf echoes each line and may also collect
 * it.
 */
#include "child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "exit_status.h"

namespace zrcli {
namespace {

constexpr const char* kSelf = "/proc/self/exe";

[[noreturn]] void ExecSelf(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>("zrsched")};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(kSelf, argv.data());
  std::perror("zrsched: cannot run itself again");
  // _exit rather than exit, so the child does not flush buffers copied from the parent; 127 tells
  // that the program could not be run.
  _exit(127);
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts the program with its standard output on a pipe; returns the pid
// and the reading end.
pid_t StartWithPipe(const std::vector<std::string>& args, int& read_end) {
  int fds[2];
  if (pipe(fds) != 0) throw OperationFailed("cannot make a pipe for a step of the demo");
  // Flushed before fork so that text still buffered is not printed twice, once by each process.
  std::cout.flush();
  pid_t pid = fork();
  if (pid < 0) throw OperationFailed("cannot start a step of the demo");
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    close(fds[1]);
    ExecSelf(args);
  }
  // The parent closes its writing end, or read would never see the end of the stream after the
  // child exits.
  close(fds[1]);
  read_end = fds[0];
  return pid;
}

}  // namespace

int RunSelf(const std::vector<std::string>& args, std::string* captured) {
  RunningSelf child(args);
  std::string line;
  while (child.ReadLine(line)) {
    std::cout << line << "\n";
    if (captured != nullptr) *captured += line + "\n";
  }
  std::cout.flush();
  return child.Wait();
}

RunningSelf::RunningSelf(const std::vector<std::string>& args) { pid_ = StartWithPipe(args, output_); }

RunningSelf::~RunningSelf() {
  if (pid_ > 0) Wait();
}

bool RunningSelf::ReadLine(std::string& line) {
  for (;;) {
    size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return true;
    }
    char buffer[4096];
    ssize_t got = output_ < 0 ? 0 : read(output_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      line = pending_;
      pending_.clear();
      // A last line without a line break is still returned; an empty remainder means the end.
      return !line.empty();
    }
    pending_.append(buffer, static_cast<size_t>(got));
  }
}

int RunningSelf::Wait() {
  // Closing before waiting means a child that still writes gets a broken pipe instead of blocking
  // on a full one while we wait.
  if (output_ >= 0) close(output_);
  output_ = -1;
  int status = WaitFor(pid_);
  pid_ = -1;
  return status;
}

}  // namespace zrcli
