#pragma once

// Runs the zrsched program as a separate process, in a fresh state
// directory and root of the test's own, and collects what it printed.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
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

  // A run of the program that goes on while the test does other things.
  struct Running {
    pid_t pid = -1;
    std::string out_path;
    std::string err_path;
  };

  // Runs the program with args; stdin_text is what it reads on its input.
  ProgramResult Run(const std::vector<std::string>& args, const std::string& stdin_text = "") const {
    return Finish(Start(args, stdin_text, false));
  }

  // Runs the program as the unprivileged account "nobody", which may read
  // the state directory but not change the machine registry. The program
  // and its library run from copies in the test's folder: the build tree
  // may lie where nobody cannot reach (a checkout under /root).
  ProgramResult RunAsNobody(const std::vector<std::string>& args) const {
    std::filesystem::permissions(dir_, std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    CopyProgramForOthers();
    ProgramResult result = Finish(Start(args, "", true));
    // A status that says nothing about the program must not pass for one.
    if (result.status == kNotStarted) result.err = "the program could not be started as nobody\n" + result.err;
    return result;
  }

  // Runs the program with its standard output going to path (a device such
  // as /dev/full) instead of a file of the runner's.
  ProgramResult RunWritingTo(const std::vector<std::string>& args, const std::string& path) const {
    return Finish(Start(args, "", false, path));
  }

  // program_path: another program than zrsched (the service), run alike.
  Running Start(const std::vector<std::string>& args, const std::string& stdin_text = "", bool as_nobody = false,
                const std::string& output_path = "", const std::string& program_path = "") const {
    // Each run has files of its own: runs may overlap (a reader and a poster).
    const std::string run = std::to_string(runs_++);
    const std::string in_path = dir_ + "/stdin" + run;
    Running running{-1, dir_ + "/stdout" + run, dir_ + "/stderr" + run};
    for (const std::string& path : {in_path, running.out_path, running.err_path}) {
      std::ofstream(path, std::ios::trunc) << (path == in_path ? stdin_text : "");
      chmod(path.c_str(), 0666);
    }
    std::vector<std::string> env_text = Environment(as_nobody);
    const std::string program = !program_path.empty() ? program_path : as_nobody ? OthersProgram() : ZRSCHED_PROGRAM;
    std::vector<char*> argv = Pointers(args, program.c_str());
    std::vector<char*> envp = Pointers(env_text, nullptr);
    struct passwd* nobody = getpwnam("nobody");
    running.pid = fork();
    if (running.pid == 0) {
      if (as_nobody && (nobody == nullptr || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
                        setuid(nobody->pw_uid) != 0)) {
        _exit(kNotStarted);
      }
      const std::string& out_path = output_path.empty() ? running.out_path : output_path;
      int in = open(in_path.c_str(), O_RDONLY), out = open(out_path.c_str(), O_WRONLY),
          err = open(running.err_path.c_str(), O_WRONLY);
      if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
        _exit(kNotStarted);
      }
      execve(program.c_str(), argv.data(), envp.data());
      _exit(kNotStarted);
    }
    return running;
  }

  // Waits up to ten seconds for text to appear in what the run printed on
  // standard error.
  static bool WaitForError(const Running& running, const std::string& text) {
    for (int i = 0; i < 1000; ++i) {
      if (ReadFile(running.err_path).find(text) != std::string::npos) return true;
      usleep(10000);
    }
    return false;
  }

  static ProgramResult Finish(const Running& running) {
    ProgramResult result;
    int wait_status = 0;
    if (running.pid > 0 && waitpid(running.pid, &wait_status, 0) == running.pid && WIFEXITED(wait_status)) {
      result.status = WEXITSTATUS(wait_status);
    }
    result.out = ReadFile(running.out_path);
    result.err = ReadFile(running.err_path);
    return result;
  }

 private:
  static constexpr int kNotStarted = 127;

  std::string OthersBinDir() const { return dir_ + "/bin"; }
  std::string OthersProgram() const { return OthersBinDir() + "/zrsched"; }

  // Copies the program and the library it loads, under its shared-object
  // name, into a folder every account may enter.
  void CopyProgramForOthers() const {
    namespace fs = std::filesystem;
    fs::create_directories(OthersBinDir());
    const auto options = fs::copy_options::overwrite_existing;
    fs::copy_file(ZRSCHED_PROGRAM, OthersProgram(), options);
    fs::copy_file(ZRSCHED_LIBRARY_PATH, OthersBinDir() + "/" + ZRSCHED_LIBRARY_SONAME, options);
    for (const fs::path& path : {fs::path(OthersBinDir()), fs::path(OthersProgram())}) {
      fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    }
  }

  std::vector<std::string> Environment(bool as_nobody) const {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string variable = *entry;
      const bool replaced = variable.rfind("ZRSCHED_STATE_DIR=", 0) == 0 ||
                            variable.rfind("ZRSCHED_SYSLOG_SOCKET=", 0) == 0 ||
                            (as_nobody && variable.rfind("LD_LIBRARY_PATH=", 0) == 0);
      if (!replaced) {
        env.push_back(variable);
      }
    }
    if (as_nobody) env.push_back("LD_LIBRARY_PATH=" + OthersBinDir());
    env.push_back("ZRSCHED_STATE_DIR=" + StateDir());
    // Event-log entries go to a socket nobody listens on, not the system log.
    env.push_back("ZRSCHED_SYSLOG_SOCKET=" + dir_ + "/no-syslog");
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
  mutable std::atomic<int> runs_{0};
};

}  // namespace zrcli_test
