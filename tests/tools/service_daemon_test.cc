// The scheduler service end to end: real processes, the real clock, short
// periods. Every wait is bounded.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "program_runner.h"
#include "support/datagram_listener.h"

namespace zrcli_test {
namespace {

using std::chrono::milliseconds;

std::string LocalText(time_t when) {
  char text[32];
  struct tm fields {};
  localtime_r(&when, &fields);
  strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &fields);
  return text;
}

class ServiceDaemon : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(syslog_.bound());
    ASSERT_EQ(runner_.Run({"setup", "--root", runner_.RootDir()}).status, 0);
  }

  void TearDown() override {
    if (service_.pid > 0) StopService(SIGKILL);
  }

  void StartService() {
    service_ = runner_.Start({}, "", false, "", ZRSCHED_SERVICE_PROGRAM);
    ASSERT_TRUE(ProgramRunner::WaitForError(service_, "zrschedd: running"));
  }

  // The service's exit status, or -1 when it did not end within 5 s.
  int StopService(int signal) {
    kill(service_.pid, signal);
    const int status = ExitStatus(service_.pid);
    service_.pid = -1;
    return status;
  }

  // The exit status of a process, or -1 when it did not exit within 5 s
  // (it is then killed).
  static int ExitStatus(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }

  std::string Marker(const std::string& name) const { return runner_.Dir() + "/" + name; }

  // Shell commands that append the time they start to marker, stay busy
  // for the seconds given (then append the time they end to marker-end),
  // and exit with status.
  std::string Script(const std::string& marker, int status, double busy_seconds = 0) const {
    std::string script = "date +%s.%N >> " + Marker(marker) + "; ";
    if (busy_seconds > 0) {
      script += "sleep " + std::to_string(busy_seconds) + "; date +%s.%N >> " + Marker(marker + "-end") + "; ";
    }
    return script + "exit " + std::to_string(status);
  }

  // A task that appends the time it started to marker and exits with status.
  unsigned AddTask(const std::string& marker, std::vector<std::string> options, int status = 3) {
    return AddTaskThrough(runner_, marker, std::move(options), Script(marker, status));
  }

  // A task named name that runs script, added by the zrsched of runner.
  static unsigned AddTaskThrough(const ProgramRunner& runner, const std::string& name,
                                 std::vector<std::string> options, const std::string& script) {
    std::vector<std::string> args = {"task",           "add",  "--name", name,           "--path", "/bin/sh",
                                     "--exclude-days", "none", "--args", "-c '" + script + "'"};
    args.insert(args.end(), options.begin(), options.end());
    ProgramResult added = runner.Run(args);
    EXPECT_EQ(added.status, 0) << added.err;
    return static_cast<unsigned>(std::stoul(added.out));
  }

  // When each run of the task writing to marker started.
  std::vector<double> Runs(const std::string& marker) const {
    std::vector<double> runs;
    std::ifstream file(Marker(marker));
    for (double at = 0; file >> at;) runs.push_back(at);
    return runs;
  }

  std::string Show(unsigned id) { return runner_.Run({"task", "show", std::to_string(id), "--json"}).out; }

  // Whether the task's last run is recorded with value, waiting up to 3 s
  // for a run still going to end.
  bool Recorded(unsigned id, int value) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (Show(id).find("\"value\":" + std::to_string(value) + "}") == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      Sleep(10);
    }
    return true;
  }

  // Every event-log entry received so far.
  std::string EventLog() {
    Sleep(0);
    return events_;
  }

  // Sleeps ms, taking the event-log entries meanwhile: the socket keeps only
  // a few, and the library drops entries rather than wait.
  void Sleep(int ms) {
    const auto end = std::chrono::steady_clock::now() + milliseconds(ms);
    do {
      const auto left = std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now());
      if (std::optional<std::string> entry = syslog_.Receive(std::max<int>(0, static_cast<int>(left.count())))) {
        events_ += *entry + "\n";
      }
    } while (std::chrono::steady_clock::now() < end);
    while (std::optional<std::string> entry = syslog_.Receive(0)) events_ += *entry + "\n";
  }

  ProgramRunner runner_;
  DatagramListener syslog_{runner_.Dir() + "/no-syslog"};
  ProgramRunner::Running service_;
  std::string events_;
};

// Each run belongs to an occurrence start + k * period: it starts at or
// after it and well before the next, and no occurrence runs twice. (How
// late a run starts is measured by bench/service_pass_bench.)
void ExpectOnOccurrences(const std::vector<double>& runs, double start, double period) {
  for (size_t i = 0; i < runs.size(); ++i) {
    const double occurrence = start + period * std::floor((runs[i] - start) / period);
    EXPECT_LT(runs[i] - occurrence, period / 2) << "run " << i;
    if (i > 0) {
      EXPECT_GT(runs[i] - runs[i - 1], period / 2) << "run " << i;
    }
  }
  if (!runs.empty()) {
    EXPECT_GE(runs[0], start);
  }
}

// A task that runs once ran once, within 2 s of its start.
void ExpectOneRunSoonAfter(const std::vector<double>& runs, time_t start, const std::string& what) {
  ASSERT_EQ(runs.size(), 1u) << what;
  EXPECT_GE(runs[0], static_cast<double>(start)) << what;
  EXPECT_LT(runs[0], static_cast<double>(start) + 2.0) << what;
}

// Tasks added while the service runs are started on time however they came:
// through zrsched, which tells the service; through another program, which
// does not (zrsched on a second state folder over the same root, whose
// service is not running); and through another program just before zrsched
// told of a change of its own.
TEST_F(ServiceDaemon, RunsTasksOnTimeHoweverAddedOneRunAtATimeAndRecordsEveryRun) {
  const time_t start = time(nullptr) + 2;
  const unsigned tick = AddTask("tick", {"--start", LocalText(start), "--every", "3s"});
  ASSERT_EQ(runner_
                .Run({"task", "add", "--name", "missing", "--path", "/no/such/program", "--start", LocalText(start),
                      "--every", "3s", "--exclude-days", "none"})
                .status,
            0);
  // Busy longer than its period: every other occurrence finds it running.
  const unsigned slow = AddTaskThrough(runner_, "slow", {"--start", LocalText(start), "--every", "1s"},
                                       Script("slow", 0, 1.5));
  ProgramRunner elsewhere;
  ASSERT_EQ(elsewhere.Run({"setup", "--root", runner_.RootDir()}).status, 0);
  StartService();
  Sleep(2500);
  // Far enough ahead that the look, up to a second later, comes before it.
  const time_t outside_at = time(nullptr) + 3;
  AddTaskThrough(elsewhere, "outside", {"--start", LocalText(outside_at)}, Script("outside", 0));
  Sleep(1500);
  const time_t once_at = time(nullptr) + 3;
  AddTaskThrough(elsewhere, "beside", {"--start", LocalText(once_at)}, Script("beside", 0));
  const unsigned once = AddTask("once", {"--start", LocalText(once_at)}, 0);
  Sleep(10000 - 4000);
  const std::vector<double> ticks = Runs("tick");
  EXPECT_GE(ticks.size(), 3u);
  EXPECT_LE(ticks.size(), 4u);
  ExpectOnOccurrences(ticks, static_cast<double>(start), 3.0);
  ExpectOneRunSoonAfter(Runs("once"), once_at, "added through zrsched");
  ExpectOneRunSoonAfter(Runs("outside"), outside_at, "added by another program");
  ExpectOneRunSoonAfter(Runs("beside"), once_at, "added by another program as zrsched told of its own change");

  const std::vector<double> slow_runs = Runs("slow");
  const std::vector<double> slow_ends = Runs("slow-end");
  EXPECT_GE(slow_runs.size(), 3u);
  EXPECT_GE(slow_ends.size() + 1, slow_runs.size()) << "more than the last run was going at the stop";
  for (size_t i = 1; i < slow_runs.size() && i <= slow_ends.size(); ++i) {
    EXPECT_GT(slow_runs[i], slow_ends[i - 1]) << "run " << i << " began before the one before it ended";
    EXPECT_GT(slow_runs[i] - slow_runs[i - 1], 1.0) << "run " << i;
  }

  EXPECT_TRUE(Recorded(tick, 3)) << Show(tick);
  EXPECT_NE(Show(once).find("\"value\":0}"), std::string::npos) << Show(once);
  EXPECT_NE(Show(2).find("\"value\":-3}"), std::string::npos) << Show(2);
  EXPECT_EQ(StopService(SIGTERM), 0);

  const std::string events = EventLog();
  EXPECT_NE(events.find("Starting Vardeko Scheduler Service."), std::string::npos) << events;
  EXPECT_NE(events.find("Task " + std::to_string(tick) + " (tick) is starting."), std::string::npos) << events;
  EXPECT_NE(events.find("Task 2 (missing) could not start: /no/such/program"), std::string::npos) << events;
  EXPECT_NE(events.find("Task " + std::to_string(slow) + " (slow) is still running: this run is skipped"),
            std::string::npos)
      << events;
  EXPECT_NE(events.find("Stopping Vardeko Scheduler Service."), std::string::npos) << events;
}

TEST_F(ServiceDaemon, RunsATaskOnRequestAndStopsItsTasksOnSigterm) {
  const unsigned quick = AddTask("quick", {"--start", LocalText(time(nullptr) + 86400)}, 7);
  // Task 2 runs until it is stopped.
  ASSERT_EQ(runner_
                .Run({"task", "add", "--name", "slow", "--path", "/bin/sleep", "--args", "30", "--start",
                      LocalText(time(nullptr) + 86400)})
                .status,
            0);
  // A task every second, to show that none starts once the service stops.
  AddTask("every", {"--start", LocalText(time(nullptr) + 1), "--every", "1s"});
  EXPECT_NE(runner_.Run({"task", "run", std::to_string(quick)}).status, 0) << "no service runs yet";
  StartService();
  EXPECT_NE(runner_.Run({"service", "status"}).out.find("zrschedd is running"), std::string::npos);
  const ProgramRunner::Running second = runner_.Start({}, "", false, "", ZRSCHED_SERVICE_PROGRAM);
  EXPECT_EQ(ExitStatus(second.pid), 1) << "a second service on the same state folder";
  ASSERT_EQ(runner_.Run({"task", "run", std::to_string(quick)}).status, 0);
  ASSERT_EQ(runner_.Run({"task", "run", "2"}).status, 0);
  for (int i = 0; i < 200 && Runs("quick").empty(); ++i) Sleep(10);
  EXPECT_EQ(Runs("quick").size(), 1u);
  Sleep(500);

  const auto stopping = std::chrono::steady_clock::now();
  EXPECT_EQ(StopService(SIGTERM), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(3));
  const size_t every_runs = Runs("every").size();
  Sleep(1500);
  EXPECT_EQ(Runs("every").size(), every_runs);
  EXPECT_NE(Show(quick).find("\"value\":7}"), std::string::npos) << Show(quick);
  EXPECT_NE(Show(2).find("\"value\":" + std::to_string(256 + SIGTERM) + "}"), std::string::npos) << Show(2);
  EXPECT_NE(runner_.Run({"service", "status"}).out.find("not running"), std::string::npos);
  EXPECT_NE(EventLog().find("started manually by user"), std::string::npos) << EventLog();
}

// The start of a monthly task begun on the first of last month: its
// occurrence of this month has passed, and the engine answers "run at once"
// for it.
std::string FirstOfLastMonth() {
  const time_t now = time(nullptr);
  struct tm fields {};
  localtime_r(&now, &fields);
  fields.tm_mon -= 1;
  fields.tm_mday = 1;
  fields.tm_isdst = -1;
  const time_t first = mktime(&fields);
  localtime_r(&first, &fields);
  char text[32];
  strftime(text, sizeof text, "%d/%m/%Y 00:00:00", &fields);
  return text;
}

TEST_F(ServiceDaemon, AfterKillAndRestartNoRunRepeatsAndTheScheduleResumes) {
  AddTask("monthly", {"--start", FirstOfLastMonth(), "--every-months", "1"});
  AddTask("startup", {"--at-startup"});
  const time_t start = time(nullptr) + 1;
  AddTask("every2", {"--start", LocalText(start), "--every", "2s"});
  StartService();
  Sleep(3000);
  EXPECT_NE(StopService(SIGKILL), 0);
  const size_t before = Runs("every2").size();
  EXPECT_GE(before, 1u);
  StartService();
  Sleep(3000);
  EXPECT_EQ(Runs("monthly").size(), 1u) << "its run of this month is recorded";
  EXPECT_EQ(Runs("startup").size(), 1u) << "it ran for this start of the machine";
  const std::vector<double> every = Runs("every2");
  EXPECT_GT(every.size(), before);
  ExpectOnOccurrences(every, static_cast<double>(start), 2.0);
}

TEST_F(ServiceDaemon, RunsATaskAsItsAccountAndRefusesAnUnknownOne) {
  if (geteuid() != 0) GTEST_SKIP() << "switching accounts needs root";
  const std::string marker = Marker("whoami");
  ASSERT_EQ(chmod(runner_.Dir().c_str(), 0777), 0);
  const std::string script = "-c 'id -un > " + marker + "'";
  ASSERT_EQ(runner_
                .Run({"task", "add", "--path", "/bin/sh", "--args", script, "--user", ".\\nobody", "--start",
                      LocalText(time(nullptr) + 86400)})
                .status,
            0);
  ASSERT_EQ(runner_
                .Run({"task", "add", "--path", "/bin/true", "--user", ".\\no-such-account-zr", "--start",
                      LocalText(time(nullptr) + 86400)})
                .status,
            0);
  StartService();
  ASSERT_EQ(runner_.Run({"task", "run", "1"}).status, 0);
  ASSERT_EQ(runner_.Run({"task", "run", "2"}).status, 0);
  EXPECT_TRUE(Recorded(1, 0)) << Show(1);
  std::ifstream file(marker);
  std::string user;
  file >> user;
  EXPECT_EQ(user, "nobody");
  EXPECT_NE(Show(2).find("\"value\":-3}"), std::string::npos) << Show(2);
  EXPECT_NE(EventLog().find("there is no account 'no-such-account-zr'"), std::string::npos) << EventLog();
}

// Links where the service keeps its files, as a member of the scheduler
// group could plant at its folder's name in the state folder (planted by
// root here, where the state folder is root's) and as only root could plant
// at a task's log now. The service sets its folder aside and runs; the task
// whose log is a link does not start, the others do, and nothing is written
// outside.
TEST_F(ServiceDaemon, SetsAsideAPlantedFolderAndRefusesATaskLogThatIsALink) {
  const std::string state = runner_.StateDir(), outside = runner_.Dir() + "/outside";
  ASSERT_TRUE(std::filesystem::create_directories(outside + "/empty"));
  std::ofstream(outside + "/victim") << "precious\n";
  const unsigned linked = AddTaskThrough(runner_, "linked", {"--start", LocalText(time(nullptr) + 86400)}, "echo one");
  const unsigned plain = AddTaskThrough(runner_, "plain", {"--start", LocalText(time(nullptr) + 86400)}, "echo two");
  ASSERT_EQ(symlink((outside + "/empty").c_str(), (state + "/zrschedd").c_str()), 0);

  StartService();
  const std::string linked_log = state + "/zrschedd/logs/task-" + std::to_string(linked) + ".log";
  ASSERT_EQ(symlink((outside + "/victim").c_str(), linked_log.c_str()), 0);
  ASSERT_EQ(runner_.Run({"task", "run", std::to_string(linked)}).status, 0);
  ASSERT_EQ(runner_.Run({"task", "run", std::to_string(plain)}).status, 0);
  EXPECT_TRUE(Recorded(plain, 0)) << Show(plain);
  EXPECT_EQ(StopService(SIGTERM), 0);

  std::ifstream victim(outside + "/victim"), plain_log(state + "/zrschedd/logs/task-" + std::to_string(plain) + ".log");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "precious\n");
  EXPECT_TRUE(std::filesystem::is_empty(outside + "/empty"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(plain_log), {}), "two\n");
  EXPECT_NE(Show(linked).find("\"value\":-3}"), std::string::npos) << Show(linked);
  const std::string events = EventLog();
  EXPECT_NE(events.find("zrschedd: " + state +
                        "/zrschedd was not the service's own (a symbolic link): set aside as zrschedd.taken-"),
            std::string::npos)
      << events;
  EXPECT_NE(events.find("Task " + std::to_string(linked) + " (linked) could not start: log file " + linked_log +
                        ": a symbolic link, refused"),
            std::string::npos)
      << events;
}

}  // namespace
}  // namespace zrcli_test
