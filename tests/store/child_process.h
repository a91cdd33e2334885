#pragma once

// A helper program from ZRSCHED_TEST_BIN_DIR run as a second process, with
// its standard input and output on pipes.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace zrsched::testing {

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& args) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], STDIN_FILENO);
      dup2(from_child[1], STDOUT_FILENO);
      close(to_child[1]);
      close(from_child[0]);
      std::vector<char*> argv;
      const std::string program = std::string(ZRSCHED_TEST_BIN_DIR) + "/" + args[0];
      argv.push_back(const_cast<char*>(program.c_str()));
      for (size_t i = 1; i < args.size(); ++i) argv.push_back(const_cast<char*>(args[i].c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    input_ = fdopen(to_child[1], "w");
    output_ = fdopen(from_child[0], "r");
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (input_) fclose(input_);
    if (output_) fclose(output_);
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The next line the child wrote, without its end; empty at the end.
  std::string ReadLine() {
    char buffer[256];
    if (!output_ || !fgets(buffer, sizeof buffer, output_)) return {};
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }
  void WriteLine(const std::string& line) {
    fprintf(input_, "%s\n", line.c_str());
    fflush(input_);
  }
  // Waits for the child's end and returns its exit status.
  int Wait() {
    if (input_) fclose(std::exchange(input_, nullptr));
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* input_ = nullptr;
  FILE* output_ = nullptr;
  bool waited_ = false;
};

}  // namespace zrsched::testing
