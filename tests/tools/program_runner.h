#pragma once

// Runs the zrsched program as a separate process, in a fresh state
// directory and root of the test's own, and collects what it printed.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace zrcli_test {

struct ProgramResult {
  int status = -1;  // the exit status, or -1 when the program did not exit
  std::string out;
  std::string err;
};

class ProgramRunner {
 public:
  ProgramRunner() {
    char pattern[] = "/tmp/zrsched-cli-test.XXXXXX";
    dir_ = mkdtemp(pattern);
    std::filesystem::create_directories(StateDir());
    std::filesystem::create_directories(RootDir());
  }
  ~ProgramRunner() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ProgramRunner(const ProgramRunner&) = delete;
  ProgramRunner& operator=(const ProgramRunner&) = delete;

  std::string StateDir() const { return dir_ + "/state"; }
  std::string RootDir() const { return dir_ + "/root"; }
  std::string Dir() const { return dir_; }

  // Runs the program with args; stdin_text is what it reads on its input.
  ProgramResult Run(const std::vector<std::string>& args, const std::string& stdin_text = "") const {
    std::string in_path = dir_ + "/stdin", out_path = dir_ + "/stdout", err_path = dir_ + "/stderr";
    std::ofstream(in_path) << stdin_text;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> env_text = Environment();
    std::vector<char*> argv = Pointers(args, ZRSCHED_PROGRAM);
    std::vector<char*> envp = Pointers(env_text, nullptr);
    pid_t pid = 0;
    ProgramResult result;
    if (posix_spawn(&pid, ZRSCHED_PROGRAM, &actions, nullptr, argv.data(), envp.data()) == 0) {
      int wait_status = 0;
      waitpid(pid, &wait_status, 0);
      if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadFile(out_path);
    result.err = ReadFile(err_path);
    return result;
  }

 private:
  std::vector<std::string> Environment() const {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::string(*entry).rfind("ZRSCHED_STATE_DIR=", 0) != 0) env.push_back(*entry);
    }
    env.push_back("ZRSCHED_STATE_DIR=" + StateDir());
    return env;
  }

  static std::vector<char*> Pointers(const std::vector<std::string>& words, const char* first) {
    std::vector<char*> pointers;
    if (first != nullptr) pointers.push_back(const_cast<char*>(first));
    for (const std::string& word : words) pointers.push_back(const_cast<char*>(word.c_str()));
    pointers.push_back(nullptr);
    return pointers;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  std::string dir_;
};

}  // namespace zrcli_test
