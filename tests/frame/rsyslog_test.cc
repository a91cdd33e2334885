/*
 * Starts a private rsyslogd and checks that LogEvent, directed to that daemon's socket through
 * ZRSCHED_SYSLOG_SOCKET, produces the expected log lines. PrivateRsyslogd writes a configuration
 * that reads only its own socket and writes every message through a one-line template into a file.
 * It then spawns the daemon in the foreground and stops it on destruction. The test waits for the
 * socket to appear before logging, then polls the output file until the line shows up. It is
 * skipped when the daemon binary is missing.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/temp_state_dir.h"
#include "zrsched/frame.h"

// Passed to posix_spawn so the daemon inherits this process's environment.
extern char** environ;

namespace {

constexpr const char* kRsyslogd = "/usr/sbin/rsyslogd";

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Waits up to five seconds for ready() to hold.
template <typename Condition>
bool WaitFor(Condition ready) {
  // 100 tries 50 ms apart give the five seconds; the check after the loop gives the condition one
  // last chance after the final sleep.
  for (int i = 0; i < 100; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ready();
}

// An rsyslogd of its own, with a private configuration, socket, output file
// and work directory; the system's log daemon is not touched. Stopped when
// the object goes.
class PrivateRsyslogd {
 public:
  explicit PrivateRsyslogd(const std::string& dir)
      : socket_(dir + "/log.sock"), output_(dir + "/messages.log"), config_(dir + "/rsyslog.conf") {
    // SysSock.Use off keeps the module from reading the system log socket. The template prints
    // facility.severity, then the tag and the message, which is the form the expected lines below
    // are built from.
    std::ofstream(config_) << "global(workDirectory=\"" << dir << "\")\n"
                           << "module(load=\"imuxsock\" SysSock.Use=\"off\")\n"
                           << "input(type=\"imuxsock\" Socket=\"" << socket_ << "\")\n"
                           << "template(name=\"line\" type=\"string\" "
                              "string=\"%syslogfacility-text%.%syslogseverity-text% %syslogtag%%msg%\\n\")\n"
                           << "*.* action(type=\"omfile\" file=\"" << output_ << "\" template=\"line\")\n";
    const std::string pid_file = dir + "/rsyslogd.pid";
    const char* argv[] = {kRsyslogd, "-n", "-f", config_.c_str(), "-i", pid_file.c_str(), nullptr};
    // -n keeps the daemon in the foreground, so pid_ is the daemon itself and the destructor's
    // waitpid reaps it. A failed spawn leaves -1, which both Started and the destructor check.
    if (posix_spawn(&pid_, kRsyslogd, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
  }
  ~PrivateRsyslogd() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  PrivateRsyslogd(const PrivateRsyslogd&) = delete;
  PrivateRsyslogd& operator=(const PrivateRsyslogd&) = delete;

  // A running process is not enough, because logging before the socket file exists has nowhere to
  // go; this waits for the socket.
  bool Started() const { return pid_ > 0 && WaitFor([this] { return Exists(socket_); }); }
  const std::string& socket() const { return socket_; }
  const std::string& output() const { return output_; }

 private:
  std::string socket_;
  std::string output_;
  std::string config_;
  pid_t pid_ = -1;
};

TEST(RsyslogTest, RealDaemonWritesTheEntryLine) {
  if (access(kRsyslogd, X_OK) != 0) GTEST_SKIP() << "rsyslogd is not installed";
  TempStateDir state;
  PrivateRsyslogd daemon(state.path());
  ASSERT_TRUE(daemon.Started());
  // The final 1 overwrites any value already set; the variable is removed right after the two
  // calls so later tests do not use this socket.
  setenv("ZRSCHED_SYSLOG_SOCKET", daemon.socket().c_str(), 1);

  LogEvent(EVENTLOG_ERROR_TYPE, 112, "1053", nullptr, nullptr);
  LogEvent(EVENTLOG_INFORMATION_TYPE, 101, "Backup", nullptr, nullptr);
  unsetenv("ZRSCHED_SYSLOG_SOCKET");

  const std::string pid = std::to_string(getpid());
  const std::string error_line =
      "user.err ZIRivurirez[" + pid + "]: [id=112 type=error] Impossible to start the service! (1053)\n";
  const std::string info_line = "user.info ZIRivurirez[" + pid + "]: [id=101 type=information] Task Backup is starting.\n";
  // The information entry is logged second, and the test relies on its line coming after the error
  // line, so the error line is checked once without waiting.
  ASSERT_TRUE(WaitFor([&] { return ReadFile(daemon.output()).find(info_line) != std::string::npos; }))
      << ReadFile(daemon.output());
  EXPECT_NE(ReadFile(daemon.output()).find(error_line), std::string::npos) << ReadFile(daemon.output());
}

}  // namespace
